// Which addresses the browser may open. Only the page itself may load in the
// window: it alone holds the bridge to the host, so every other address is
// refused, and plain web links go to the system browser instead.
#pragma once

#include <string_view>

namespace brenwick {

// Whether `address` is the page's own address `pageAddress`, ignoring a
// fragment on either. Compared as text: both come in the same encoded form
// (g_filename_to_uri, kept as it is by the browser), and decoding would wrongly
// match a folder named "q?x" against a query.
bool IsPageAddress(std::string_view pageAddress, std::string_view address);

// Whether `address` is an http or https address (scheme in any letter case).
bool IsWebAddress(std::string_view address);

// Whether `address` is a file address (scheme in any letter case).
bool IsFileAddress(std::string_view address);

}  // namespace brenwick
