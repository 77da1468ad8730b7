#include "shell/win32/file_address.h"

#include <string_view>

namespace brenwick {

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Appends `part` with each separator as '/' and everything else that is not
// unreserved percent-encoded.
void AppendEncoded(std::string& out, std::string_view part) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : part) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsSeparator(ch)) {
      out += '/';
    } else if (IsUnreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
}

char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDrivePath(std::string_view path) {
  return path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
         path[1] == ':' && IsSeparator(path[2]);
}

}  // namespace

std::string FileAddress(const std::string& input) {
  std::string_view path = input;
  // The long-path forms name the same files: \\?\C:\x and \\?\UNC\server\x.
  bool share = false;
  if (path.starts_with("\\\\?\\UNC\\")) {
    path.remove_prefix(8);
    share = true;
  } else if (path.starts_with("\\\\?\\")) {
    path.remove_prefix(4);
  } else if (path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    path.remove_prefix(2);
    share = true;
  }

  std::string out = "file://";
  if (share) {
    const auto end = path.find_first_of("\\/");
    const std::string_view host = path.substr(0, end);
    if (host.empty() || end == std::string_view::npos) return {};
    // The host in lower case, as the browser writes it.
    for (const char c : host) {
      const auto u = static_cast<unsigned char>(c);
      if (!IsUnreserved(u)) return {};
      out += ToLower(c);
    }
    AppendEncoded(out, path.substr(end));
    return out;
  }
  if (!IsDrivePath(path)) return {};
  out += '/';
  out += ToUpper(path[0]);
  out += ':';
  AppendEncoded(out, path.substr(2));
  return out;
}

}  // namespace brenwick
