// Text helpers shared by every operation. All text is UTF-8; every helper here
// works on bytes, which is exact for what it does: the characters it looks at
// (code 32 or below, ASCII letters, quotes, backslashes) are single bytes, and
// no byte of a multi-byte UTF-8 sequence is below 0x80.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brenwick {

// The lines of a tool's output: carriage return and line feed each end a
// line on their own, empty pieces are dropped, and the last piece counts even
// without a line break after it. The views point into `text`.
std::vector<std::string_view> OutputLines(std::string_view text);

// The first output line, or an empty view when the text has none.
std::string_view FirstOutputLine(std::string_view text);

// True for the characters that trimming removes: code 32 or below.
constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimLeft(std::string_view text);
std::string_view Trim(std::string_view text);

// Whether `text`, with A-Z folded to a-z and every other byte as it is,
// contains `lowerNeedle` (already lower case).
bool ContainsFolded(std::string_view text, std::string_view lowerNeedle);

// Whether two texts are equal with A-Z folded (lengths must match).
bool EqualsFolded(std::string_view a, std::string_view b);

// The contents of a JSON string (RFC 8259): quotation mark and backslash
// escaped, control characters below 32 as \b \t \n \f \r or \u00XX.
std::string EscapeJsonString(std::string_view text);

}  // namespace brenwick
