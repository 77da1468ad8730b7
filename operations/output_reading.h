// What the operations read from the tool's free-form output.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brenwick {

// The JSON block of the output when it is exactly one JSON value, else
// empty. The block reaches the page through JSON.parse (JsonArgumentCall),
// which would fail silently in the page on anything else; such output counts
// as having no block, and the operation says so in the status line.
std::string PageJsonBlock(std::string_view AOutput);

// The last output line that begins with "Summary:" once leading characters
// of code 32 or below are removed, trimmed at both ends; else `AFallback`.
std::string LastSummaryLine(std::string_view AOutput, std::string_view AFallback);

// The latest progress line of the output so far: walking the output lines
// from the last (which may not have its line break yet) to the first, the
// first one that begins with "[" once left-trimmed, trimmed at both ends.
std::optional<std::string> LatestProgressLine(std::string_view AOutput);

// LatestProgressLine for output that only grows, as a clone's progress
// procedure sees it: each call scans only the text added since the previous
// one, so a whole run costs time linear in the output's size.
class TCloneProgress {
 public:
  std::optional<std::string> Scan(std::string_view AOutput);

 private:
  void Reset();

  std::size_t FScanned = 0;     // bytes looked at so far
  std::size_t FPieceStart = 0;  // start of the piece with no line break yet
  // First and last non-blank of that piece within [FPieceStart, FScanned).
  std::size_t FFirstNonBlank = std::string_view::npos;
  std::size_t FLastNonBlank = std::string_view::npos;
  // The latest progress line among the finished pieces, as offsets.
  std::size_t FBestStart = std::string_view::npos;
  std::size_t FBestEnd = 0;
};

}  // namespace brenwick
