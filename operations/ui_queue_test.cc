// The UI queue's batch behaviour: every entry queued before a turn runs in
// that turn, in order; nothing runs inline; one wake-up per batch; nothing
// after shutdown.
#include "operations/ui_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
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
  EXPECT_EQ(q.RunPending(), 2u);
  EXPECT_EQ(ran, 1);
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
