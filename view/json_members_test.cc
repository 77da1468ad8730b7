/*
 * Tests the JSON readers. ParseJson and IsJsonValue must agree on which texts are exactly one
 * value, and deep nesting must parse. The member readers are checked on every kind of value, on
 * duplicate names and on values that are not objects.
 */
#include "view/json_members.h"

#include <gtest/gtest.h>

#include <string>

namespace brenwick {
namespace {

using namespace std::string_literals;

// Reports a parse failure as a failed expectation but still returns the document, so the test goes
// on.
JsonDocument Parsed(std::string_view text) {
  JsonDocument doc;
  EXPECT_TRUE(ParseJson(text, doc)) << text;
  return doc;
}

TEST(ParseJson, AcceptsExactlyOneValue) {
  const struct {
    // A std::string, so literals with the s suffix keep their embedded zero bytes.
    std::string text;
    bool ok;
  } cases[] = {
      {R"({"a":1})", true},
      {" \r\n\t{\"a\":[1,2,{}]} \n", true},  // white space around the value
      {"[]", true},
      {"\"text\"", true},
      {"12", true},
      {"null", true},
      {"", false},
      {"   ", false},
      {R"({"a":1}{"b":2})", false},           // two values
      {R"({"nodes":[]}); injected(); ({})", false},
      {R"({"a":1} x)", false},
      {R"({"a":1,})", false},
      {R"({'a':1})", false},
      {R"({"a":NaN})", false},
      {"{\"a\":1} // note", false},
      {"{\"a\":1}\0); injected(); ({}"s, false},  // a zero byte is no end of input
      {"{\"a\":\"\0\"}"s, false},
      {"{\"a\":\"\xFF\"}", false},             // not UTF-8
      {"{\"a\":\"\xE2\x82\xAC \\u0000\"}", true},
  };
  // Both entry points get each text, so the parse that builds a tree and the reader without a tree
  // cannot drift apart.
  for (const auto& c : cases) {
    JsonDocument doc;
    EXPECT_EQ(ParseJson(c.text, doc), c.ok) << c.text;
    EXPECT_EQ(IsJsonValue(c.text), c.ok) << c.text;
  }
}

TEST(ParseJson, DeepNestingDoesNotCrash) {
  // 200000 levels with one opening and one closing bracket each, so the text is 400000 bytes long.
  constexpr std::size_t depth = 200000;
  const std::string nested = std::string(depth, '[') + std::string(depth, ']');
  JsonDocument doc;
  EXPECT_TRUE(ParseJson(nested, doc));
  EXPECT_TRUE(IsJsonValue(nested));
  // Each level is a one-member object, and the innermost member is the number 1.
  const std::string objects = [&] {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
    return text + "1" + std::string(depth, '}');
  }();
  EXPECT_TRUE(IsJsonValue(objects));
  // Dropping the first "[" leaves one more "]" than "[", so the text is no longer one value.
  EXPECT_FALSE(IsJsonValue(nested.substr(1)));
}

// Numbers come back exactly as written, such as 1.50. Names match by letter case, so "S" finds
// nothing although "s" exists.
TEST(JsonTryGetString, ReadsEachKindOfValue) {
  const auto doc = Parsed(R"({"s":"a\"b\\c\u00e9","i":12,"f":1.50,"e":-0.5E+3,"t":true,"no":false,"n":null,
                              "o":{},"a":[1],"empty":""})");
  const struct {
    const char* name;
    bool ok;
    std::string text;
  } cases[] = {
      {"s", true, "a\"b\\c\xC3\xA9"}, {"i", true, "12"},      {"f", true, "1.50"},   {"e", true, "-0.5E+3"},
      {"t", true, "true"},            {"no", true, "false"},  {"n", true, ""},       {"empty", true, ""},
      {"o", false, ""},               {"a", false, ""},       {"missing", false, ""}, {"S", false, ""},
  };
  for (const auto& c : cases) {
    // A stale text shows that every outcome, failure included, overwrites out.
    std::string out = "stale";
    EXPECT_EQ(JsonTryGetString(doc, c.name, out), c.ok) << c.name;
    EXPECT_EQ(out, c.text) << c.name;
  }
}

// Parsed numbers arrive as their text, so numbers and numeric strings both take the decimal
// reading. "-0.0" and "0e10" are false because every mantissa digit is 0, and "1e-5" is true. " 1"
// and "." do not read as numbers.
TEST(JsonTryGetBool, ReadsTruthValues) {
  const auto doc = Parsed(R"({"t":true,"f":false,"zero":0,"two":2,"negzero":-0.0,"small":1e-5,
    "s0":"0","s1":"1","s00":"0.000","sexp":"0e10","splus":"+3","TRUE":"TRUE","False":"fAlSe","yes":"yes",
    "blank":" 1","dot":".","n":null,"o":{},"a":[true],"empty":""})");
  const struct {
    const char* name;
    bool ok, flag;
  } cases[] = {
      {"t", true, true},       {"f", true, false},       {"zero", true, false},  {"two", true, true},
      {"negzero", true, false}, {"small", true, true},   {"s0", true, false},    {"s1", true, true},
      {"s00", true, false},    {"sexp", true, false},    {"splus", true, true},  {"TRUE", true, true},
      {"False", true, false},  {"yes", false, false},    {"blank", false, false}, {"dot", false, false},
      {"n", false, false},     {"o", false, false},      {"a", false, false},    {"empty", false, false},
      {"missing", false, false},
  };
  for (const auto& c : cases) {
    // Starting from the opposite of the expected flag shows that the reader writes it on every
    // path.
    bool flag = !c.flag;
    EXPECT_EQ(JsonTryGetBool(doc, c.name, flag), c.ok) << c.name;
    EXPECT_EQ(flag, c.flag) << c.name;
  }
}

TEST(JsonReaders, FirstOfTwoMembersCountsAndNonObjectsGiveNothing) {
  // The parser keeps both members of a duplicate name and the lookup stops at the first, so
  // "first" wins over "second".
  const auto doc = Parsed(R"({"action":"first","action":"second","dirty":"no","dirty":true})");
  std::string text;
  EXPECT_TRUE(JsonTryGetString(doc, "action", text));
  EXPECT_EQ(text, "first");
  bool flag = true;
  EXPECT_FALSE(JsonTryGetBool(doc, "dirty", flag));  // the first "dirty" is not a truth value
  EXPECT_FALSE(flag);

  // An array, a string, a number and null each give false, with out reset to "" and false.
  for (const char* notObject : {R"([{"action":"x"}])", R"("action")", "12", "null"}) {
    const auto value = Parsed(notObject);
    text = "stale";
    flag = true;
    EXPECT_FALSE(JsonTryGetString(value, "action", text)) << notObject;
    EXPECT_EQ(text, "");
    EXPECT_FALSE(JsonTryGetBool(value, "action", flag)) << notObject;
    EXPECT_FALSE(flag);
  }
}

}  // namespace
}  // namespace brenwick
