// Placing values into a tool's argument text, and reading them back.
//
// The argument text follows the Windows command-line convention: blanks and
// tabs separate arguments, double quotes group, and backslashes are literal
// except in a run that ends at a double quote (2n backslashes + quote give n
// backslashes and a grouping quote; 2n+1 give n backslashes and a literal
// quote). On Windows the text goes to the process as it is; on POSIX the
// runner splits it into an argument vector with SplitArguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brenwick {

// Places `value` into an argument text as exactly one argument. With
// `always` false a value without blank, tab or double quote stays as it is
// (an empty value stays empty and adds no argument); otherwise, and always
// with `always` true, it is enclosed in double quotes with the escapes above.
std::string QuoteArgument(std::string_view value, bool always);

// Splits an argument text into arguments by the convention above.
std::vector<std::string> SplitArguments(std::string_view text);

// Whether the tool would take `value`, placed as one argument, for an option
// rather than for the name or id it expects there: it starts with '-'
// (quoting does not change that). Operations refuse such names and ids.
bool ReadsAsOption(std::string_view value);

}  // namespace brenwick
