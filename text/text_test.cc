/*
 * Tests the text helpers against fixed cases: line splitting, the first line, trimming, ASCII
 * folding and JSON escaping. The escaper is also checked against rapidjson, which reads random
 * escaped texts back.
 */
#include "text/text.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <random>
#include <string>
#include <vector>

namespace brenwick {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// Copies the views into strings so that whole lists compare with EXPECT_EQ and print on failure.
Lines LinesOf(std::string_view text) {
  Lines lines;
  for (const auto line : OutputLines(text)) lines.emplace_back(line);
  return lines;
}

TEST(OutputLines, BreaksAtEachCarriageReturnAndLineFeed) {
  const struct {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"\r\n\n\r", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},                          // the last piece counts without a break
      {"[1/3] a\r[2/3] b\r[3/3] c", {"[1/3] a", "[2/3] b", "[3/3] c"}},  // lone carriage returns
      {"\n\n  \nx", {"  ", "x"}},                            // only empty pieces are dropped
      {"a\0b\nc"s, {"a\0b"s, "c"}},
  };
  // The text is streamed on failure to show which case broke.
  for (const auto& c : cases) EXPECT_EQ(LinesOf(c.text), c.lines) << c.text;
}

TEST(OutputLines, FirstLineSkipsLeadingBreaksAndKeepsBlanks) {
  EXPECT_EQ(FirstOutputLine(""), "");
  EXPECT_EQ(FirstOutputLine("\r\n\n"), "");
  // Leading breaks are skipped but leading spaces kept, and the line ends at the first carriage
  // return.
  EXPECT_EQ(FirstOutputLine("\n\n  fetched 3 nodes\r\nmore"), "  fetched 3 nodes");
  EXPECT_EQ(FirstOutputLine("single"), "single");
}

TEST(Trim, RemovesEveryCharacterOfCode32OrBelow) {
  // The s suffix keeps the leading NUL, where a plain literal would end the string.
  const std::string controls = "\0\x01\t\x1f "s;
  EXPECT_EQ(Trim(controls + "Summary: ok" + controls), "Summary: ok");
  EXPECT_EQ(TrimLeft(controls + "[1/2] x \t"), "[1/2] x \t");
  EXPECT_EQ(Trim(controls), "");
  // Both bytes of U+00A0 are 0x80 or above, so IsBlank never matches them.
  EXPECT_EQ(Trim("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");  // no-break space is not trimmed
}

TEST(Folding, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(ContainsFolded("LOGIN Successful ÄÖ İ", "login successful ÄÖ İ"));
  // Folding changes only A-Z, so the different bytes of Ä and ä never match.
  EXPECT_FALSE(ContainsFolded("ÄÖ", "äö"));
  EXPECT_TRUE(ContainsFolded("Please LOGIN first", "login"));
  EXPECT_TRUE(ContainsFolded("unsuccessful", "successful"));  // a plain substring search
  EXPECT_FALSE(ContainsFolded("LOG IN", "login"));
  EXPECT_TRUE(EqualsFolded("Pull-ALL", "pull-all"));
  EXPECT_FALSE(EqualsFolded(" pull-all", "pull-all"));
  EXPECT_FALSE(EqualsFolded("pull-allx", "pull-all"));
  EXPECT_FALSE(EqualsFolded("ÄB", "äb"));  // non-ASCII letters compare as they are
}

TEST(EscapeJsonString, WritesTheRfc8259Escapes) {
  EXPECT_EQ(EscapeJsonString(R"(say "hi" \o/)"), R"(say \"hi\" \\o/)");
  EXPECT_EQ(EscapeJsonString("\b\t\n\f\r"), R"(\b\t\n\f\r)");
  // 0x7f is above the escaped range and stays a raw byte.
  EXPECT_EQ(EscapeJsonString("\0\x01\x1f\x7f"s), "\\u0000\\u0001\\u001f\x7f");
  EXPECT_EQ(EscapeJsonString("ünï \xE2\x80\xA8"), "ünï \xE2\x80\xA8");
}

// Whatever the text, the escaped form read back by a JSON reader is the text.
TEST(EscapeJsonString, RoundTripsThroughAJsonReader) {
  // A fixed seed makes the 2000 texts the same on every run.
  std::mt19937 random(7);
  // Single bytes of ü and € are picked on their own, so the texts also hold stray non-ASCII bytes.
  const std::string alphabet = "ab \"\\/\b\t\n\f\r\0\x01\x1f{}ü€"s;
  for (int n = 0; n < 2000; ++n) {
    std::string text;
    const int length = random() % 24;
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    // Quotes around the escaped form make a whole JSON document of one string.
    const std::string json = "\"" + EscapeJsonString(text) + "\"";
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    ASSERT_FALSE(doc.HasParseError()) << json;
    // The length is passed because a text may hold NUL, at which GetString alone would stop.
    ASSERT_EQ(std::string(doc.GetString(), doc.GetStringLength()), text);
  }
}

}  // namespace
}  // namespace brenwick
