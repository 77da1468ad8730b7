// Placing one value into an argument text, and reading the text back into
// arguments by the same convention (the POSIX runner's splitting; on Windows
// quote_win32_test.cc reads it back with CommandLineToArgvW).
#include "cli/quote.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace brenwick {
namespace {

using Args = std::vector<std::string>;

// Each case pairs a value and the `always` flag with the exact text QuoteArgument must build, and
// `why` is printed when it fails. Worked case `a\"b`: its quote forces quoting, and the one
// backslash before that quote becomes 2*1+1 = 3 backslashes followed by the escaped quote, giving
// `"a\\\"b"`.
TEST(QuoteArgument, Rules) {
  const struct {
    const char* why;
    std::string value;
    bool always;
    std::string quoted;
  } cases[] = {
      {"plain stays as it is", "ws-1", false, "ws-1"},
      {"always encloses even a plain value", "ws-1", true, R"("ws-1")"},
      {"empty stays empty: no argument", "", false, ""},
      {"empty, always: two quotes", "", true, R"("")"},
      {"a blank needs quotes", "my ws", false, R"("my ws")"},
      {"a tab needs quotes", "a\tb", false, "\"a\tb\""},
      {"a quote is escaped", R"(say "hi")", false, R"("say \"hi\"")"},
      {"a lone quote", R"(")", false, R"("\"")"},
      {"a line break is no separator", "a\nb", false, "a\nb"},
      {"a line break inside quotes stays", "a\nb", true, "\"a\nb\""},
      {"backslashes not before a quote stay single", R"(C:\dir\sub)", false, R"(C:\dir\sub)"},
      {"... also inside quotes", R"(C:\my dir\x)", false, R"("C:\my dir\x")"},
      {"a trailing backslash without quotes stays", R"(dir\)", false, R"(dir\)"},
      {"a trailing backslash before the closing quote doubles", R"(dir\)", true, R"("dir\\")"},
      {"a trailing run doubles", R"(my dir\\)", false, R"("my dir\\\\")"},
      {"one backslash before a quote: three", R"(a\"b)", false, R"("a\\\"b")"},
      {"two backslashes before a quote: five", R"(a\\"b)", false, R"("a\\\\\"b")"},
      {"only backslashes, always", R"(\\\)", true, R"("\\\\\\")"},
      {"a leading dash is data, not a rule of quoting", "-m", false, "-m"},
      {"non-ASCII stays as it is", "gr\xC3\xBC\xC3\x9F\x65", false, "gr\xC3\xBC\xC3\x9F\x65"},
  };
  // EXPECT_EQ rather than ASSERT_EQ, so every failing case is reported in one run, not just the
  // first.
  for (const auto& c : cases) {
    EXPECT_EQ(QuoteArgument(c.value, c.always), c.quoted) << c.why;
  }
}

// Each case lists the arguments that `text` must split into. Traced case `"a\\" b`: the opening
// quote groups, the run of two backslashes before the next quote gives one backslash and leaves
// that quote to end the group, so the blank separates and the result is `a\` and `b`.
TEST(SplitArguments, Rules) {
  const struct {
    const char* why;
    std::string text;
    Args args;
  } cases[] = {
      {"nothing", "", {}},
      {"blanks and tabs only", " \t ", {}},
      {"blanks and tabs separate, runs count once", "a  b\t\tc ", {"a", "b", "c"}},
      {"quotes group", R"(x "a b" y)", {"x", "a b", "y"}},
      {"two quotes are an empty argument", R"(x "" y)", {"x", "", "y"}},
      {"quotes join with what touches them", R"(a"b c"d)", {"ab cd"}},
      {"an unclosed quote runs to the end", R"("a b)", {"a b"}},
      {"backslashes not before a quote are literal", R"(a\b\\c)", {R"(a\b\\c)"}},
      {"2n backslashes + quote: n and a grouping quote", R"("a\\" b)", {R"(a\)", "b"}},
      {"2n+1 backslashes + quote: n and a literal quote", R"(a\\\"b)", {R"(a\"b)"}},
      {"an escaped quote does not group", R"(\"a b\")", {R"("a)", R"(b")"}},
      {"line breaks are not separators", "a\nb c", {"a\nb", "c"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitArguments(c.text), c.args) << c.why;
  }
}

// Random values built from the pieces that matter: whatever the value, the
// argument text holds it as exactly one argument after the fixed ones.
TEST(QuoteArgument, RoundTripsThroughSplitting) {
  // A fixed seed draws the same values on every run, so a failing value comes back each time.
  std::mt19937 random(2024);
  // The pieces cover what the quoting rules act on (blank, tab, quote, backslash runs, a backslash
  // before a quote) and things that must pass through unchanged: line breaks, dashes, multi-byte
  // sequences and characters special to shells.
  const std::vector<std::string> pieces = {
      " ", "\t", "\"", "\\", "\\\\", "\\\\\\", "\\\"", "\n", "\r\n", "a", "Z", "-", "--", "-m",
      "\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "'", "$x", "%PATH%", "^", "&", "|", ";", "*"};
  int checked = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string value;
    // From 0 to 11 pieces, so about one draw in twelve gives the empty value.
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) value += pieces[random() % pieces.size()];
    for (const bool always : {true, false}) {
      if (!always && value.empty()) continue;  // an empty unquoted value adds no argument
      // The value comes after three fixed arguments, so a value that splits in two or merges with
      // its neighbour changes the vector, and ASSERT_EQ stops at the first such value.
      const Args args = SplitArguments("workspace commit -m " + QuoteArgument(value, always));
      ASSERT_EQ(args, (Args{"workspace", "commit", "-m", value})) << "always=" << always << " value=" << value;
      ++checked;
    }
  }
  // Of 20000 draws each gives two checks except the empty ones (about 1 in 12), near 38300 in all;
  // the bound shows the loop ran and few were skipped.
  EXPECT_GT(checked, 30000);  // empty values are checked quoted only
}

}  // namespace
}  // namespace brenwick
