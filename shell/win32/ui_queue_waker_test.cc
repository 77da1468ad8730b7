#include "shell/win32/ui_queue_waker.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace brenwick {
namespace {

// A message-only window that runs the queue like the main window does, and
// counts the wake-ups it got.
struct TWakeWindow {
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TWakeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && RunUiQueueOnWake(*self->Queue, message)) {
      ++self->WakeUps;
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  explicit TWakeWindow(TUiQueue& queue) : Queue(&queue) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"SkelmarWakeTest";
    RegisterClassW(&windowClass);
    Handle = CreateWindowExW(0, L"SkelmarWakeTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~TWakeWindow() { DestroyWindow(Handle); }

  // Delivers the messages waiting now.
  void Pump() {
    MSG message;
    while (PeekMessageW(&message, Handle, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }

  TUiQueue* Queue;
  HWND Handle = nullptr;
  int WakeUps = 0;
};

TEST(UiQueueWaker, RunsEachBatchFromOnePostedMessageInQueueOrder) {
  TUiQueue queue;
  TWakeWindow window(queue);
  WakeUiQueueThrough(queue, window.Handle);

  std::vector<int> ran;
  std::vector<DWORD> threads;
  // Queued on the window's thread: nothing runs inline.
  for (int i = 0; i < 3; ++i) {
    queue.Queue([&, i] {
      ran.push_back(i);
      threads.push_back(GetCurrentThreadId());
    });
  }
  EXPECT_TRUE(ran.empty());
  window.Pump();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(window.WakeUps, 1);

  // Queued from workers: one more message for the whole next batch, and
  // everything runs on the window's thread.
  std::vector<std::thread> workers;
  for (int i = 3; i < 6; ++i) {
    workers.emplace_back([&, i] {
      queue.Queue([&, i] {
        ran.push_back(i);
        threads.push_back(GetCurrentThreadId());
      });
    });
    workers.back().join();  // in order
  }
  EXPECT_EQ(ran.size(), 3u);
  window.Pump();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(window.WakeUps, 2);
  for (DWORD thread : threads) EXPECT_EQ(thread, GetCurrentThreadId());
}

TEST(UiQueueWaker, AfterShutdownNothingRuns) {
  TUiQueue queue;
  TWakeWindow window(queue);
  WakeUiQueueThrough(queue, window.Handle);
  bool ran = false;
  queue.Queue([&] { ran = true; });
  queue.Shutdown();
  queue.Queue([&] { ran = true; });
  window.Pump();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace brenwick
