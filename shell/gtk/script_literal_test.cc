/*
 * Runs each literal as a whole script in a fresh JavaScriptCore context and reads the resulting
 * string back as UTF-8 bytes. A case passes only if the engine rebuilds the input text byte for
 * byte.
 */
#include "shell/gtk/script_literal.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

namespace brenwick {
namespace {

// The value a script engine gives the literal, as UTF-8 bytes.
std::string Evaluate(const std::string& literal) {
  JSCContext* context = jsc_context_new();
  JSCValue* value = jsc_context_evaluate(context, literal.data(), static_cast<gssize>(literal.size()));
  std::string out;
  if (jsc_value_is_string(value)) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    out.assign(data ? data : "", size);
    g_bytes_unref(bytes);
  } else {
    out = "<not a string>";
  }
  g_object_unref(value);
  g_object_unref(context);
  return out;
}

TEST(ScriptStringLiteral, EveryTextReachesTheScriptByteExact) {
  const std::string cases[] = {
      "",
      "plain text",
      "quote \" backslash \\ end\\",
      std::string("nul \0 inside", 12),
      "line\nbreak\rcr\ttab\x01\x1f\x7f",
      "separators \xE2\x80\xA8 and \xE2\x80\xA9",
      "umlaut \xC3\xA4 euro \xE2\x82\xAC emoji \xF0\x9F\x98\x80",
      "</script><!-- ${x} `y`",
      std::string(1 << 20, 'x') + "\xF0\x9F\x98\x80",
  };
  for (const auto& text : cases) {
    const std::string literal = ScriptStringLiteral(text);
    for (char c : literal) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "not printable ASCII";
    EXPECT_EQ(Evaluate(literal), text) << text.substr(0, 40);
  }
}

TEST(ScriptStringLiteral, InvalidBytesBecomeReplacementCharacters) {
  // The literal is split so that b is not read as a further hex digit of \xFF. The trailing \xC3
  // is a cut-short sequence.
  EXPECT_EQ(Evaluate(ScriptStringLiteral("a\xFF" "b\xC3")), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(Evaluate(ScriptStringLiteral("\xED\xA0\x80")),  // an encoded lone surrogate
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace brenwick
