// The Windows backend's loop and the tasks handed to it from other threads, run under Wine (or
// Windows) with the real message loop: a task handed over before the loop's window exists is
// kept and runs first, and none runs once the loop has ended; those are freed on the main
// thread when the backend goes. (A wake-up refused by a full message queue cannot be played
// here: Wine queues posted messages without a limit. TaskQueue covers that path on its own.)
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/win/backend_win.h"

namespace quillora::shell::win {
namespace {

// Records the thread that destroys it; held by a task, it tells where the task was freed.
struct FreedOn {
  explicit FreedOn(std::atomic<DWORD>* thread) : thread(thread) {}
  ~FreedOn() { *thread = GetCurrentThreadId(); }
  std::atomic<DWORD>* thread;
};

void from_another_thread(const std::function<void()>& body) { std::thread(body).join(); }

TEST(TaskLoop, TasksHandedOverBeforeTheLoopExistsRunFirstInOrder) {
  WinBackend backend;
  std::vector<std::string> order;
  DWORD ran_on = 0;
  // Before init there is no window to wake: the task waits in the queue.
  from_another_thread([&] {
    backend.post_to_main([&] {
      ran_on = GetCurrentThreadId();
      order.push_back("before the loop existed");
    });
  });
  ASSERT_TRUE(backend.init());
  from_another_thread([&] { backend.post_to_main([&] { order.push_back("after init"); }); });
  const int status = backend.run([&] {
    order.push_back("ready");
    backend.exit(3);
  });
  EXPECT_EQ(status, 3);
  EXPECT_EQ(order, (std::vector<std::string>{"before the loop existed", "after init", "ready"}));
  EXPECT_EQ(ran_on, GetCurrentThreadId());
}

TEST(TaskLoop, TasksHandedOverOnceTheLoopEndedNeverRunAndAreFreedOnTheMainThread) {
  std::atomic<DWORD> freed_on = 0;
  std::atomic<int> ran = 0;
  {
    WinBackend backend;
    ASSERT_TRUE(backend.init());
    const int status = backend.run([&] {
      backend.exit(0);
      // Asked for after the exit, while the loop still runs: the loop ends first.
      from_another_thread([&] { backend.post_to_main([&] { ++ran; }); });
    });
    EXPECT_EQ(status, 0);
    from_another_thread([&] {
      auto witness = std::make_shared<FreedOn>(&freed_on);
      backend.post_to_main([witness, &ran] { ++ran; });
    });
    EXPECT_EQ(freed_on, 0u) << "a task was freed on the thread that handed it over";
  }
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(freed_on, GetCurrentThreadId());
}

}  // namespace
}  // namespace quillora::shell::win
