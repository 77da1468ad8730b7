/*
 * Checks the cut against a table of texts: ones with no pair of braces, braces in the wrong order,
 * and two objects with everything between them.
 */
#include "view/json_block.h"

#include <gtest/gtest.h>

#include <string>

namespace brenwick {
namespace {

TEST(ExtractJsonBlock, CutsFromFirstOpeningToLastClosingBrace) {
  const struct {
    std::string text, block;
  } cases[] = {
      {"", ""},
      {"no braces at all", ""},
      {"only { opening", ""},
      {"only } closing", ""},
      {"} closing before { opening", ""},
      {"log line\n{\"nodes\":[]}\nmore log\n", "{\"nodes\":[]}"},
      {"{\"a\":1}\n{\"b\":2}", "{\"a\":1}\n{\"b\":2}"},  // two objects: everything between them too
      {"x{}", "{}"},
      {"}{x}", "{x}"},
  };
  // Streaming the text names the failing row.
  for (const auto& c : cases) EXPECT_EQ(ExtractJsonBlock(c.text), c.block) << c.text;
}

}  // namespace
}  // namespace brenwick
