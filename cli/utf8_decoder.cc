#include "cli/utf8_decoder.h"

#include <cstdint>
#include <cstring>

namespace brenwick {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the character that `lead` begins, or 0 when no well-formed
// character begins with it (continuation bytes, C0, C1, F5-FF).
unsigned SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

// The second byte's range depends on the lead: it rules out overlong forms
// (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
bool IsValidSecond(unsigned char lead, unsigned char b) {
  switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
  }
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Whether `b` may stand at position `pos` (1..3) of a character begun by `lead`.
bool Continues(unsigned char lead, unsigned pos, unsigned char b) {
  return pos == 1 ? IsValidSecond(lead, b) : IsContinuation(b);
}

}  // namespace

std::size_t TUtf8Decoder::ContinuePending(std::string_view bytes, std::string& out) {
  std::size_t i = 0;
  while (FPendingLen < FPendingNeed) {
    if (i == bytes.size()) return i;  // still unfinished; wait for more
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (!Continues(FPending[0], FPendingLen, b)) {
      out.append(kReplacement);
      FPendingLen = 0;
      return i;
    }
    FPending[FPendingLen++] = b;
    ++i;
  }
  out.append(reinterpret_cast<const char*>(FPending), FPendingLen);
  FPendingLen = 0;
  return i;
}

void TUtf8Decoder::Decode(std::string_view bytes, std::string& out) {
  std::size_t i = FPendingLen ? ContinuePending(bytes, out) : 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  // Well-formed bytes are not copied one by one: [run, i) grows until an
  // ill-formed subpart or the end, and is then appended in one go.
  std::size_t run = i;
  while (i < n) {
    // Most output is ASCII: skip it eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i == n) break;
    const unsigned char lead = p[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const unsigned len = SequenceLength(lead);
    unsigned k = 1;
    while (k < len && i + k < n && Continues(lead, k, p[i + k])) ++k;
    if (len != 0 && k == len) {
      i += len;
      continue;
    }
    out.append(bytes.data() + run, i - run);
    if (len != 0 && i + k == n) {
      // The piece ends inside a character that may still be well-formed.
      std::memcpy(FPending, p + i, k);
      FPendingLen = k;
      FPendingNeed = len;
      return;
    }
    out.append(kReplacement);
    i += k;
    run = i;
  }
  out.append(bytes.data() + run, n - run);
}

void TUtf8Decoder::Finish(std::string& out) {
  if (FPendingLen == 0) return;
  out.append(kReplacement);
  FPendingLen = 0;
}

}  // namespace brenwick
