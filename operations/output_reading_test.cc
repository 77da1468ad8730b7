// What the operations read from the tool's output: summary and progress
// lines, and the check that keeps non-JSON out of page scripts.
#include "operations/output_reading.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

namespace brenwick {
namespace {

// The fallback appears whenever no line qualifies: the prefix is case-sensitive and must come
// first after left-trimming, a lone CR splits lines like CRLF does, and a last line without a
// break still counts, even a bare "Summary:".
TEST(LastSummaryLine, Table) {
  struct {
    const char* Output;
    const char* Expected;
  } cases[] = {
      {"", "pull complete"},
      {"no summary here\n", "pull complete"},
      {"Summary: one\n", "Summary: one"},
      {"Summary: one\nSummary: two\n", "Summary: two"},
      {"Summary: one\nSummary: two\nafter\n", "Summary: two"},
      {" \t Summary: padded \t \n", "Summary: padded"},
      {"summary: lower\nSUMMARY: upper\n", "pull complete"},
      {"x Summary: not at start\n", "pull complete"},
      {"a\rSummary: cr\rb\r", "Summary: cr"},
      {"a\r\nSummary: crlf\r\n", "Summary: crlf"},
      {"Summary: no line break", "Summary: no line break"},
      {"Summary:", "Summary:"},
  };
  for (const auto& c : cases) EXPECT_EQ(LastSummaryLine(c.Output, "pull complete"), c.Expected) << c.Output;
}

// A blank line after a progress line does not hide it, while an unfinished last piece starting
// with "[" wins even when cut short, as "[3/3" does; "partial" does not start with "[", so "[b]"
// is kept.
TEST(LatestProgressLine, Table) {
  struct {
    const char* Output;
    std::optional<std::string> Expected;
  } cases[] = {
      {"", std::nullopt},
      {"cloning\nno progress\n", std::nullopt},
      {"[1/3] a\n[2/3] b\n", "[2/3] b"},
      {"[1/3] a\r[2/3] b\r[3/3", "[3/3"},  // a partial last piece counts
      {"[1/3] a\n[2/3] b\ntext after\n", "[2/3] b"},
      {"[1/3] a\n \t [2/3] padded \t\n", "[2/3] padded"},
      {"[1/3] a\n   \n", "[1/3] a"},
      {"x [not first]\n", std::nullopt},
      {"[only", "[only"},
      {"[a]\n[b]\npartial", "[b]"},
  };
  for (const auto& c : cases) EXPECT_EQ(LatestProgressLine(c.Output), c.Expected) << c.Output;
}

// The clone's incremental reading agrees with reading the whole output anew,
// however the output is cut into pieces.
TEST(CloneProgress, SameAsWholeReadingForAnyChunking) {
  // A fixed seed makes any failure reproducible from the round and position in its message.
  std::mt19937 rng(12345);
  // Mixes "[" with CR, LF, blanks and a control byte, so pieces often start with "[" or end
  // mid-line.
  const char alphabet[] = {'[', ']', ' ', '\t', '\r', '\n', 'a', 'b', '1', '/', '\x01'};
  for (int round = 0; round < 400; ++round) {
    std::string output;
    const int length = static_cast<int>(rng() % 300);
    for (int i = 0; i < length; ++i) output += alphabet[rng() % sizeof(alphabet)];
    TCloneProgress progress;
    std::size_t at = 0;
    while (at < output.size()) {
      // Each step grows the prefix by 1 to 40 bytes, so cut points fall anywhere, including
      // between CR and LF or inside a blank run.
      at = std::min(output.size(), at + 1 + rng() % 40);
      const std::string sofar = output.substr(0, at);
      // Scan gets every growing prefix as a clone's progress procedure would, and must match a
      // fresh whole reading each time.
      ASSERT_EQ(progress.Scan(sofar), LatestProgressLine(sofar)) << "round " << round << " at " << at;
    }
  }
}

// A lone value passes unchanged, escapes included; two values or text that would end the
// JSON.parse call and run code give empty output, except where the extracted block is itself one
// value.
TEST(PageJsonBlock, OnlyOneJsonValueReachesAScript) {
  struct {
    const char* Output;
    const char* Expected;
  } cases[] = {
      {"log\n{\"a\":1}\nlog", "{\"a\":1}"},
      {"{\"a\":1} {\"b\":2}", ""},
      {"{\"a\":1}); injected(); ({\"b\":2}", ""},
      {"{\"nodes\":[]}); injected(); ({", "{\"nodes\":[]}"},
      {"{x}", ""},
      {"} {", ""},
      {"no braces", ""},
      {"{\"s\":\"</script>\\u2028\"}", "{\"s\":\"</script>\\u2028\"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(PageJsonBlock(c.Output), c.Expected) << c.Output;
}

}  // namespace
}  // namespace brenwick
