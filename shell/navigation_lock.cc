#include "shell/navigation_lock.h"

#include <string>

namespace brenwick {

namespace {

std::string_view WithoutFragment(std::string_view address) {
  return address.substr(0, address.find('#'));
}

}  // namespace

bool IsPageAddress(std::string_view pageAddress, std::string_view address) {
  return !pageAddress.empty() && WithoutFragment(pageAddress) == WithoutFragment(address);
}

bool IsWebAddress(std::string_view address) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(address.substr(0, colon));
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');  // ASCII only, whatever the locale
  }
  return (scheme == "http" || scheme == "https") && address.substr(colon + 1).starts_with("//");
}

}  // namespace brenwick
