/*
 * Checks TUtf8Decoder against one table of byte inputs and the text each must give. Every input is
 * fed whole, then cut into two pieces at each position, then one byte at a time, so a character
 * held back across Decode calls meets every possible cut. Expected texts write each U+FFFD as R,
 * one per maximal ill-formed subpart. A last test looks at the output after each piece, to show
 * that a split character appears only once it is complete.
 */
#include "cli/utf8_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brenwick {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string text;
};

// A function-local static: the table is built once on first use and both table tests share it.
const std::vector<DecodeCase>& Cases() {
  static const std::vector<DecodeCase> cases = {
      {"empty", "", ""},
      {"ascii", "hello, world\n", "hello, world\n"},
      {"zero byte kept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"two bytes", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"three bytes", "\xE2\x80\x94", "\xE2\x80\x94"},
      {"four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"range edges", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF",
       "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF"},
      {"lone continuation", "a\x80z", "a" + R + "z"},
      {"bytes that never lead", "\xC0\xC1\xF5\xFF", R + R + R + R},
      {"overlong two bytes", "\xC0\xAF", R + R},
      {"overlong three bytes", "\xE0\x80\xAF", R + R + R},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", R + R + R + R},
      {"surrogate", "\xED\xA0\x80", R + R + R},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"truncated by ascii", "\xE2\x82" "A", R + "A"},
      {"truncated by a lead", "\xE2\x82\xC3\xA9", R + "\xC3\xA9"},
      // The example of maximal subparts that the Unicode standard gives.
      {"maximal subparts", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + R + R + R + "b" + R + "c" + R + R + "d"},
      {"unfinished at the end, two bytes", "ab\xC3", "ab" + R},
      {"unfinished at the end, three bytes", "ab\xE2\x82", "ab" + R},
      {"unfinished at the end, four bytes", "ab\xF0\x9F\x98", "ab" + R},
      {"long ascii around a character", std::string(37, 'x') + "\xC3\xA9" + std::string(19, 'y'),
       std::string(37, 'x') + "\xC3\xA9" + std::string(19, 'y')},
  };
  return cases;
}

// A fresh decoder per input, and Finish after the last piece, so a character still unfinished at
// the end gives U+FFFD exactly as in the whole-input cases.
std::string DecodePieces(const std::vector<std::string>& pieces) {
  TUtf8Decoder decoder;
  std::string out;
  for (const auto& piece : pieces) decoder.Decode(piece, out);
  decoder.Finish(out);
  return out;
}

TEST(Utf8Decoder, WholeInput) {
  for (const auto& c : Cases()) EXPECT_EQ(DecodePieces({c.bytes}), c.text) << c.name;
}

// However the pipe cuts the bytes, the text is the same.
TEST(Utf8Decoder, EverySplitGivesTheSameText) {
  for (const auto& c : Cases()) {
    // `cut` runs up to the size inclusive, so an empty first piece and an empty last piece are
    // both tried.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      EXPECT_EQ(DecodePieces({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.text)
          << c.name << ", cut at " << cut;
    }
    // One-byte pieces make each multi-byte character pass through ContinuePending one byte per
    // call.
    std::vector<std::string> single;
    for (char b : c.bytes) single.emplace_back(1, b);
    EXPECT_EQ(DecodePieces(single), c.text) << c.name << ", byte by byte";
  }
}

// A character split between pieces is held back, not written in halves.
TEST(Utf8Decoder, HoldsBackAnUnfinishedCharacter) {
  TUtf8Decoder decoder;
  std::string out;
  decoder.Decode("a\xE2", out);
  EXPECT_EQ(out, "a");
  // The second byte continues the character but does not finish it, so the output stays unchanged;
  // the third finishes it, and all three bytes are appended before `z`.
  decoder.Decode("\x80", out);
  EXPECT_EQ(out, "a");
  decoder.Decode("\x94z", out);
  EXPECT_EQ(out, "a\xE2\x80\x94z");
  decoder.Finish(out);
  EXPECT_EQ(out, "a\xE2\x80\x94z");
}

}  // namespace
}  // namespace brenwick
