// Tasks handed to the main thread from any thread. Internal to src/shell/win.
//
// A task is kept in the queue until the main thread runs it; `wake` only asks the main thread
// to look (a posted message), so a task whose wake-up could not be posted is neither lost nor
// destroyed on the thread that handed it over.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace quillora::shell::win {

class TaskQueue {
 public:
  // `wake` asks the main thread to call run_all(); false when it could not be asked.
  explicit TaskQueue(std::function<bool()> wake) : wake_(std::move(wake)) {}
  // Drops the tasks that never ran. REQUIRES: main thread.
  ~TaskQueue();
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // Any thread.
  void push(std::function<void()> task);
  // Runs every task handed over so far, in order. REQUIRES: main thread.
  void run_all();
  // Whether tasks wait with no wake-up on its way (the last wake could not be posted).
  bool stranded() const;

 private:
  std::function<bool()> wake_;
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool wake_posted_ = false;
};

}  // namespace quillora::shell::win
