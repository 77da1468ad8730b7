#include "shell/win32/file_address.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/text.h"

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

bool IsDigitIn(char c, int base) {
  if (base == 16) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return c >= '0' && c < static_cast<char>('0' + base);
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return ToLower(c) - 'a' + 10;
}

// One part of an IPv4 host as a browser reads it: decimal, 0x hexadecimal,
// or octal with a leading 0.
std::optional<std::uint64_t> Ipv4Part(std::string_view part) {
  int base = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    base = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  if (part.empty()) return base == 10 ? std::nullopt : std::optional<std::uint64_t>(0);
  std::uint64_t value = 0;
  for (const char c : part) {
    if (!IsDigitIn(c, base) || value > 0xFFFFFFFFu) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(DigitValue(c));
  }
  return value;
}

// The address of an IPv4 host written in one to four parts (127.1 is
// 127.0.0.1: the last part fills the bytes left), or none.
std::optional<std::uint32_t> Ipv4Host(std::string_view host) {
  std::uint64_t address = 0;
  int parts = 0;
  while (true) {
    const auto dot = host.find('.');
    const auto part = Ipv4Part(host.substr(0, dot));
    if (!part || ++parts > 4) return std::nullopt;
    if (dot == std::string_view::npos) {
      const int bitsLeft = 8 * (4 - (parts - 1));
      if (bitsLeft < 32 && *part >= (std::uint64_t{1} << bitsLeft)) return std::nullopt;
      if (*part > 0xFFFFFFFFu) return std::nullopt;
      return static_cast<std::uint32_t>(address | *part);
    }
    if (*part > 255) return std::nullopt;
    address |= *part << (8 * (4 - parts));
    host.remove_prefix(dot + 1);
  }
}

// A file address taken apart: its host in lower case (an IPv4 address
// written out) and its path with escapes undone and the drive letter in
// upper case; the query stays as written. None when it is no file address.
struct TFileName {
  std::string Host, Path, Query;
  bool operator==(const TFileName&) const = default;
};

std::optional<TFileName> TakeApart(std::string_view address) {
  address = address.substr(0, address.find('#'));
  constexpr std::string_view kScheme = "file://";
  if (!EqualsFolded(address.substr(0, kScheme.size()), kScheme)) return std::nullopt;
  address.remove_prefix(kScheme.size());
  TFileName name;
  const auto query = address.find('?');
  if (query != std::string_view::npos) {
    name.Query = address.substr(query);
    address = address.substr(0, query);
  }
  const auto slash = address.find('/');
  for (const char c : address.substr(0, slash)) name.Host += ToLower(c);
  if (const auto ipv4 = Ipv4Host(name.Host)) {
    name.Host.clear();
    for (int shift = 24; shift >= 0; shift -= 8) {
      name.Host += std::to_string((*ipv4 >> shift) & 0xFF);
      if (shift) name.Host += '.';
    }
  }
  const std::string_view path = slash == std::string_view::npos ? std::string_view() : address.substr(slash);
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && IsDigitIn(path[i + 1], 16) && IsDigitIn(path[i + 2], 16)) {
      name.Path += static_cast<char>(DigitValue(path[i + 1]) * 16 + DigitValue(path[i + 2]));
      i += 2;
    } else {
      name.Path += path[i];
    }
  }
  if (name.Path.size() >= 3 && name.Path[2] == ':') name.Path[1] = ToUpper(name.Path[1]);
  return name;
}

}  // namespace

bool NamesTheSameFile(const std::string& asked, const std::string& reported) {
  const auto a = TakeApart(asked);
  const auto r = TakeApart(reported);
  return a && r && *a == *r;
}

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
