// The registry of the read ends that calls are reading: KeepOutput and
// ReleaseOutput, and the hand-over at the program's end.
#include "cli/kept_outputs.h"

#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

namespace brenwick {
namespace {

struct TKept {
  std::mutex Lock;
  std::set<TOutputEnd> Ends;
  bool HandedOver = false;
};

// Leaked on purpose: detached workers may still use it while the process
// ends, after static destructors would have run.
TKept& Kept() {
  static TKept* kept = new TKept;
  return *kept;
}

}  // namespace

bool KeepOutput(TOutputEnd AEnd) {
  std::lock_guard<std::mutex> lock(Kept().Lock);
  if (Kept().HandedOver) return false;
  Kept().Ends.insert(AEnd);
  return true;
}

void ReleaseOutput(TOutputEnd AEnd) {
  std::lock_guard<std::mutex> lock(Kept().Lock);
  Kept().Ends.erase(AEnd);
}

void HandOverKeptOutputs(const std::function<void(const std::vector<TOutputEnd>&)>& AUse) {
  std::lock_guard<std::mutex> lock(Kept().Lock);
  if (Kept().HandedOver) return;
  Kept().HandedOver = true;
  AUse(std::vector<TOutputEnd>(Kept().Ends.begin(), Kept().Ends.end()));
}

void ReadInBackground(std::function<void()> ARead, std::function<void()> AClose) {
  try {
    std::thread([read = std::move(ARead), close = AClose] {
      read();
      close();
    }).detach();
  } catch (const std::system_error&) {
    AClose();
  }
}

}  // namespace brenwick
