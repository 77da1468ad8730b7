#include "shell/navigation_lock.h"

#include "text/text.h"

namespace brenwick {

namespace {

std::string_view WithoutFragment(std::string_view address) {
  return address.substr(0, address.find('#'));
}

// The scheme: the text before the first ':', empty when there is no ':'.
std::string_view SchemeOf(std::string_view address) {
  const auto colon = address.find(':');
  return colon == std::string_view::npos ? std::string_view() : address.substr(0, colon);
}

}  // namespace

bool IsPageAddress(std::string_view pageAddress, std::string_view address) {
  return !pageAddress.empty() && WithoutFragment(pageAddress) == WithoutFragment(address);
}

// Schemes are compared with A-Z folded only, whatever the locale.
bool IsWebAddress(std::string_view address) {
  const std::string_view scheme = SchemeOf(address);
  return (EqualsFolded(scheme, "http") || EqualsFolded(scheme, "https")) &&
         address.substr(scheme.size() + 1).starts_with("//");
}

bool IsFileAddress(std::string_view address) {
  return !address.empty() && EqualsFolded(SchemeOf(address), "file");
}

}  // namespace brenwick
