// The script literal in the engine the window runs its scripts in:
// JavaScriptCore, as WebKitGTK ships it.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include "text/script_literal.h"

namespace brenwick {
namespace {

using namespace std::string_literals;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// The value of `script` as UTF-8 bytes, or "<...>" when it is no string or
// the script failed.
std::string Evaluate(const std::string& script) {
  JSCContext* context = jsc_context_new();
  JSCValue* value = jsc_context_evaluate(context, script.data(), static_cast<gssize>(script.size()));
  std::string out;
  if (jsc_context_get_exception(context)) {
    out = "<exception>";
  } else if (jsc_value_is_string(value)) {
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

TEST(ScriptStringLiteralInJsc, EveryValidTextReachesTheScriptByteExact) {
  const std::string cases[] = {
      "",
      "plain text",
      "quote \" backslash \\ end\\",
      "nul \0 inside"s,
      "line\nbreak\rcr\ttab\x01\x1f\x7f",
      "separators \xE2\x80\xA8 and \xE2\x80\xA9",
      "umlaut \xC3\xA4 euro \xE2\x82\xAC emoji \xF0\x9F\x98\x80 bom \xEF\xBB\xBF",
      "</script><!-- ${x} `y` '",
      std::string(1 << 20, 'x') + "\xF0\x9F\x98\x80",
  };
  for (const auto& text : cases) {
    EXPECT_EQ(Evaluate("'use strict';\n" + ScriptStringLiteral(text)), text) << text.substr(0, 40);
  }
}

TEST(ScriptStringLiteralInJsc, IllFormedBytesBecomeReplacementCharacters) {
  EXPECT_EQ(Evaluate(ScriptStringLiteral("a\xFF" "b\xC3")), "a" + R + "b" + R);
  EXPECT_EQ(Evaluate(ScriptStringLiteral("\xED\xB0\x80 id")), R + R + R + " id");  // an encoded lone surrogate
  EXPECT_EQ(Evaluate(ScriptStringLiteral("\xF0\x9F\x98 x")), R + " x");
}

// A "__proto__" member reaches the function as an own member, not as the
// object's prototype; twice, it is no syntax error.
TEST(JsonArgumentCallInJsc, ProtoIsData) {
  const std::string take = "var got; function take(v) { got = v; }\n";
  const std::string read =
      ";\nObject.getPrototypeOf(got) === Object.prototype && Object.getOwnPropertyNames(got).join(',') + "
      "':' + JSON.stringify(got.__proto__) + ':' + ({}).polluted";
  EXPECT_EQ(Evaluate(take + JsonArgumentCall("take", R"({"__proto__":{"polluted":true},"a":1})") + read),
            R"(__proto__,a:{"polluted":true}:undefined)");
  EXPECT_EQ(Evaluate(take + JsonArgumentCall("take", R"({"__proto__":1,"__proto__":2})") + read),
            "__proto__:2:undefined");
  EXPECT_EQ(Evaluate(take + JsonArgumentCall("take", "{\"id\":\"\\udc00 \xE2\x80\xA8</script>\"}") +
                     ";\nJSON.stringify(got)"),
            "{\"id\":\"\\udc00 \xE2\x80\xA8</script>\"}");
}

}  // namespace
}  // namespace brenwick
