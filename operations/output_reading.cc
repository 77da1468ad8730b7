#include "operations/output_reading.h"

#include <algorithm>
#include <cstring>

#include "text/text.h"
#include "view/json_block.h"
#include "view/json_members.h"

namespace brenwick {

namespace {

constexpr std::string_view kSummaryPrefix = "Summary:";

}  // namespace

std::string PageJsonBlock(std::string_view AOutput) {
  const std::string_view block = ExtractJsonBlock(AOutput);
  if (block.empty() || !IsJsonValue(block)) return {};
  return std::string(block);
}

std::string LastSummaryLine(std::string_view AOutput, std::string_view AFallback) {
  std::string_view found = AFallback;
  for (std::string_view line : OutputLines(AOutput)) {
    if (TrimLeft(line).starts_with(kSummaryPrefix)) found = Trim(line);
  }
  return std::string(found);
}

std::optional<std::string> LatestProgressLine(std::string_view AOutput) {
  const auto lines = OutputLines(AOutput);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (TrimLeft(*it).starts_with('[')) return std::string(Trim(*it));
  }
  return std::nullopt;
}

void TCloneProgress::Reset() { *this = TCloneProgress(); }

namespace {

constexpr std::size_t kNone = std::string_view::npos;

std::size_t FindByte(const char* data, std::size_t from, std::size_t end, char c) {
  const void* hit = std::memchr(data + from, c, end - from);
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : end;
}

std::size_t FirstNonBlank(const char* data, std::size_t from, std::size_t end) {
  for (std::size_t i = from; i < end; ++i) {
    if (!IsBlank(data[i])) return i;
  }
  return kNone;
}

std::size_t LastNonBlank(const char* data, std::size_t from, std::size_t end) {
  for (std::size_t i = end; i > from; --i) {
    if (!IsBlank(data[i - 1])) return i - 1;
  }
  return kNone;
}

}  // namespace

std::optional<std::string> TCloneProgress::Scan(std::string_view AOutput) {
  if (AOutput.size() < FScanned) Reset();  // not a continuation: start over
  const char* data = AOutput.data();
  const std::size_t old = FScanned;
  const std::size_t n = AOutput.size();
  // Every byte is looked at a bounded number of times over all calls: the
  // break searches are remembered within the call, and the piece still
  // without a line break keeps its first and last non-blank positions.
  std::size_t nextCr = kNone;
  std::size_t nextLf = kNone;
  std::size_t pos = old;
  while (pos < n) {
    if (nextCr == kNone || nextCr < pos) nextCr = FindByte(data, pos, n, '\r');
    if (nextLf == kNone || nextLf < pos) nextLf = FindByte(data, pos, n, '\n');
    const std::size_t brk = std::min(nextCr, nextLf);
    if (brk == n) break;
    const std::size_t from = std::max(FPieceStart, old);  // not looked at yet
    std::size_t first = FFirstNonBlank;
    if (first == kNone) first = FirstNonBlank(data, from, brk);
    if (first != kNone && data[first] == '[') {
      std::size_t last = LastNonBlank(data, from, brk);
      if (last == kNone) last = FLastNonBlank;
      FBestStart = first;
      FBestEnd = last + 1;
    }
    FPieceStart = brk + 1;
    FFirstNonBlank = FLastNonBlank = kNone;
    pos = brk + 1;
  }
  const std::size_t from = std::max(FPieceStart, old);
  if (FFirstNonBlank == kNone) FFirstNonBlank = FirstNonBlank(data, from, n);
  if (const std::size_t last = LastNonBlank(data, from, n); last != kNone) FLastNonBlank = last;
  FScanned = n;
  // The piece without its line break yet is the last line and wins when it
  // is a progress line, even though it may be cut short.
  if (FFirstNonBlank != kNone && data[FFirstNonBlank] == '[') {
    return std::string(AOutput.substr(FFirstNonBlank, FLastNonBlank + 1 - FFirstNonBlank));
  }
  if (FBestStart != kNone) return std::string(AOutput.substr(FBestStart, FBestEnd - FBestStart));
  return std::nullopt;
}

}  // namespace brenwick
