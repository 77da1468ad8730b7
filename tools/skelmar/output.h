// What the tool prints, and how.
//
// The host reads standard output and standard error as one stream, picks
// lines by their first word and cuts JSON out of the text from the first "{"
// to the last "}". So every line goes out at once (git's own output is
// interleaved with ours), the JSON commands print exactly one document, and
// every other line is kept free of braces and line breaks.
#pragma once

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <string_view>

namespace brenwick::tool {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// One line on standard output, flushed.
void PrintLine(std::string_view line);

// One line on standard error, prefixed with "skelmar: ".
void PrintError(std::string_view line);

// A value from outside (an id, a path, a git message) made fit for a plain
// line: valid UTF-8, braces turned into parentheses, control characters into
// blanks.
std::string Plain(std::string_view text);

// Text made valid UTF-8 for JSON output (invalid bytes become U+FFFD).
std::string ValidUtf8(std::string_view text);

// Writes `text` as a JSON string, made valid UTF-8 first.
void WriteString(JsonWriter& writer, std::string_view text);

// "1 node" / "2 nodes".
std::string Count(int n, std::string_view singular, std::string_view plural);

}  // namespace brenwick::tool
