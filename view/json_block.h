#pragma once

#include <string_view>

namespace brenwick {

// The part of `text` from its first "{" to its last "}", both included, or an
// empty view when there is no "{" or the last "}" stands before it. Not
// validated as JSON.
std::string_view ExtractJsonBlock(std::string_view text);

}  // namespace brenwick
