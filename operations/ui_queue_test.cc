// The UI queue's batch behaviour: every entry queued before a turn runs in
// that turn, in order; nothing runs inline; one wake-up per batch; nothing
// after shutdown.
#include "operations/ui_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace brenwick {
namespace {

TEST(UiQueue, RunsEachBatchInOrderAndNeverInline) {
  TUiQueue q;
  std::vector<int> ran;
  q.Queue([&] {
    ran.push_back(1);
    q.Queue([&] { ran.push_back(3); });  // waits for the next turn
    EXPECT_EQ(ran, std::vector<int>{1});
  });
  q.Queue([&] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(q.RunPending(), 2u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(q.RunPending(), 1u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(q.RunPending(), 0u);
}

TEST(UiQueue, WakesOncePerBatch) {
  TUiQueue q;
  int wakes = 0;
  q.SetWaker([&] { ++wakes; });
  q.Queue([] {});
  q.Queue([] {});
  EXPECT_EQ(wakes, 1);
  q.RunPending();
  q.Queue([] {});
  EXPECT_EQ(wakes, 2);
  q.RunPending();
  EXPECT_EQ(wakes, 2);  // an empty turn asks for nothing
}

TEST(UiQueue, WakerSetLateWakesForWaitingEntries) {
  TUiQueue q;
  q.Queue([] {});
  int wakes = 0;
  q.SetWaker([&] { ++wakes; });
  EXPECT_EQ(wakes, 1);
}

TEST(UiQueue, ShutdownDropsQueuedAndLaterEntries) {
  TUiQueue q;
  int ran = 0;
  q.Queue([&] { ++ran; });
  q.Queue([&] { q.Shutdown(); });
  q.Queue([&] { ++ran; });  // same batch, after the shutdown: dropped
  q.RunPending();
  EXPECT_EQ(ran, 1);
  q.Queue([&] { ++ran; });
  EXPECT_EQ(q.RunPending(), 0u);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(q.IsShutDown());
}

TEST(UiQueue, FailingEntryDoesNotStopLaterOnes) {
  TUiQueue q;
  int ran = 0;
  q.Queue([] { throw std::runtime_error("completion failed"); });
  q.Queue([&] { ++ran; });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(q.RunPending(), 2u);
  EXPECT_EQ(ran, 1);
  // No box to show it in: standard error still has it.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("completion failed"), std::string::npos);
}

// An entry that runs a message loop (the system's, while it opens a link or
// shows a dialog) runs the queue again from inside itself: the entries older
// than the ones queued meanwhile still run first.
TEST(UiQueue, AnEntryThatRunsTheQueueAgainKeepsTheOrder) {
  TUiQueue q;
  std::vector<std::string> ran;
  q.Queue([&] { ran.push_back("1"); });
  q.Queue([&] {
    ran.push_back("2");
    q.Queue([&] { ran.push_back("5, queued inside 2"); });
    EXPECT_EQ(q.RunPending(), 3u);
    ran.push_back("2 ends");
  });
  q.Queue([&] { ran.push_back("3"); });
  q.Queue([&] { ran.push_back("4"); });
  EXPECT_EQ(q.RunPending(), 2u);  // 3 and 4 ran in the inner run
  EXPECT_EQ(ran, (std::vector<std::string>{"1", "2", "3", "4", "5, queued inside 2", "2 ends"}));
  EXPECT_EQ(q.RunPending(), 0u);
}

// The error box records what it shows and, like a real one, runs the queue
// from its own message loop while it is up.
class TReenteringErrorBox final : public IErrorBox {
 public:
  TReenteringErrorBox(TUiQueue& queue, std::vector<std::string>& log) : FQueue(queue), FLog(log) {}
  void ShowError(const std::string& AMessage) override {
    FLog.push_back("box: " + AMessage);
    FQueue.RunPending();
    FLog.push_back("box closed");
  }

 private:
  TUiQueue& FQueue;
  std::vector<std::string>& FLog;
};

TEST(UiQueue, AFailureIsShownWithItsMessageAndTheOrderHoldsThroughTheBox) {
  TUiQueue q;
  std::vector<std::string> log;
  q.SetErrorBox(std::make_shared<TReenteringErrorBox>(q, log));
  q.Queue([&] { log.push_back("1"); });
  q.Queue([&] {
    q.Queue([&] { log.push_back("4, queued by the failing one"); });
    throw std::runtime_error("the graph could not be read");
  });
  q.Queue([&] { log.push_back("2"); });
  q.Queue([] { throw 42; });  // not a std::exception
  q.Queue([&] { log.push_back("3"); });
  ::testing::internal::CaptureStderr();
  q.RunPending();
  const std::string written = ::testing::internal::GetCapturedStderr();
  const std::vector<std::string> expected = {
      "1",       "box: the graph could not be read", "2",          "box: an unknown failure", "3",
      "4, queued by the failing one", "box closed", "box closed"};
  EXPECT_EQ(log, expected);
  EXPECT_NE(written.find("the graph could not be read"), std::string::npos) << written;
  EXPECT_NE(written.find("an unknown failure"), std::string::npos) << written;
}

// Entries of each producer keep their order; none is lost or run twice.
TEST(UiQueue, KeepsOrderAcrossProducers) {
  TUiQueue q;
  constexpr int kProducers = 4;
  constexpr int kEach = 5000;
  std::vector<std::vector<int>> seen(kProducers);
  std::atomic<int> wakes{0};
  q.SetWaker([&] { wakes.fetch_add(1); });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) q.Queue([&, p, i] { seen[static_cast<size_t>(p)].push_back(i); });
    });
  }
  std::size_t total = 0;
  while (total < kProducers * kEach) total += q.RunPending();
  for (auto& t : producers) t.join();
  EXPECT_EQ(q.RunPending(), 0u);
  for (const auto& s : seen) {
    ASSERT_EQ(s.size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(s[static_cast<size_t>(i)], i);
  }
  EXPECT_GE(wakes.load(), 1);
}

TEST(UiQueue, ProcessQueueIsOne) { EXPECT_EQ(&TUiQueue::Process(), &TUiQueue::Process()); }

}  // namespace
}  // namespace brenwick
