#include "shell/win32/web_message.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/wide.h"

namespace brenwick {
namespace {

using namespace std::string_literals;

TEST(MessageFromJson, TakesEveryCharacterOfAStringAndNothingElse) {
  struct Case {
    std::wstring json;
    std::optional<std::string> message;
  } cases[] = {
      {L"\"{\\\"action\\\":\\\"ready\\\"}\"", "{\"action\":\"ready\"}"s},
      {L"\"\"", ""s},
      // U+0000 keeps the rest of the message: the frame then sees the whole.
      {L"\"{\\\"action\\\":\\\"pull-all\\\"}\\u0000{\\\"x\\\":1}\"", "{\"action\":\"pull-all\"}\0{\"x\":1}"s},
      {L"\"\\u0000\"", "\0"s},
      // Every escape JSON has, hex digits in either case.
      {L"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u001F\\u00e9\\u00E9\"", "\"\\/\b\f\n\r\t\x1F\xC3\xA9\xC3\xA9"s},
      // Characters as they are, and a pair of surrogate escapes joined up.
      {L"\"caf\u00e9 \U0001F600 \u65e5\"", "caf\xC3\xA9 \xF0\x9F\x98\x80 \xE6\x97\xA5"s},
      {L"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"s},
      // A lone surrogate becomes U+FFFD, as the string form gives it.
      {L"\"a\\ud800b\"", "a\xEF\xBF\xBD" "b"s},
      // White space around the literal is JSON's own.
      {L" \t\r\n\"x\"\n", "x"s},
      // Any other value: not a string.
      {L"{\"action\":\"ready\"}", std::nullopt},
      {L"[\"x\"]", std::nullopt},
      {L"42", std::nullopt},
      {L"null", std::nullopt},
      {L"true", std::nullopt},
      // Not JSON at all.
      {L"", std::nullopt},
      {L"\"", std::nullopt},
      {L"\"x", std::nullopt},
      {L"\"x\"\"y\"", std::nullopt},
      {L"\"x\" 1", std::nullopt},
      {L"\"a\nb\"", std::nullopt},
      {L"\"a\\x\"", std::nullopt},
      {L"\"\\u12\"", std::nullopt},
      {L"\"\\u12g4\"", std::nullopt},
      {L"\"x\\\"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageFromJson(c.json), c.message) << ToUtf8(c.json);
  }
}

}  // namespace
}  // namespace brenwick
