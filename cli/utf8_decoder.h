// Decoding of a child's output, which arrives as bytes in pieces of any size,
// into UTF-8 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brenwick {

// Well-formed UTF-8 passes through unchanged, also when a piece ends inside a
// character: its first bytes are held back and the character is written whole
// once the rest arrives. Each maximal ill-formed subpart (the longest start of
// a well-formed sequence, or else one byte) becomes one U+FFFD, as the WHATWG
// decoder does. A zero byte is an ordinary character.
class TUtf8Decoder {
 public:
  // Appends the text of `bytes` to `out`.
  void Decode(std::string_view bytes, std::string& out);

  // Ends the stream: a character left unfinished becomes U+FFFD.
  void Finish(std::string& out);

 private:
  // Feeds the start of `bytes` to the held-back character; returns how many
  // bytes it took. A byte that cannot continue it is not taken.
  std::size_t ContinuePending(std::string_view bytes, std::string& out);

  unsigned char FPending[4] = {};
  unsigned FPendingLen = 0;   // bytes held back, 0 when none
  unsigned FPendingNeed = 0;  // length of the character they begin
};

}  // namespace brenwick
