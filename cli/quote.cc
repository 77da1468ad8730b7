#include "cli/quote.h"

namespace brenwick {

std::string QuoteArgument(std::string_view value, bool always) {
  if (!always && value.find_first_of(" \t\"") == std::string_view::npos) return std::string(value);

  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  std::size_t backslashes = 0;
  for (const char c : value) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // A run of backslashes before a quote is doubled, and the quote escaped.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // A run at the end stands before the closing quote: doubled too.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;  // an argument has begun, possibly an empty ""
  bool inQuotes = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if ((c == ' ' || c == '\t') && !inQuotes) {
      if (inArgument) args.push_back(std::move(current));
      current.clear();
      inArgument = false;
      ++i;
      continue;
    }
    inArgument = true;
    if (c == '\\') {
      std::size_t run = 0;
      while (i + run < text.size() && text[i + run] == '\\') ++run;
      i += run;
      if (i < text.size() && text[i] == '"') {
        // 2n backslashes + quote: n backslashes, and the quote groups.
        // 2n+1 backslashes + quote: n backslashes and a literal quote.
        current.append(run / 2, '\\');
        if (run % 2 == 1) {
          current += '"';
          ++i;
        }
      } else {
        current.append(run, '\\');
      }
      continue;
    }
    if (c == '"') {
      inQuotes = !inQuotes;
    } else {
      current += c;
    }
    ++i;
  }
  if (inArgument) args.push_back(std::move(current));
  return args;
}

bool ReadsAsOption(std::string_view value) { return value.starts_with('-'); }

}  // namespace brenwick
