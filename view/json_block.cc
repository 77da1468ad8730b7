/*
 * Cuts a text from its first "{" to its last "}".
 */
#include "view/json_block.h"

namespace brenwick {

std::string_view ExtractJsonBlock(std::string_view text) {
  const std::size_t first = text.find('{');
  const std::size_t last = text.rfind('}');
  if (first == std::string_view::npos || last == std::string_view::npos || last < first) return {};
  // For "x{}": first is 1, last is 2, so the length is 2.
  return text.substr(first, last - first + 1);
}

}  // namespace brenwick
