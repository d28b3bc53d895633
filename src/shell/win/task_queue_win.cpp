#include "shell/win/task_queue_win.h"

#include <utility>

namespace quillora::shell::win {

TaskQueue::~TaskQueue() {
  std::deque<std::function<void()>> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(tasks_);
  }
}

void TaskQueue::push(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (wake_posted_) return;
    wake_posted_ = true;
  }
  if (!wake_()) {
    // The task stays queued: the next hand-over asks again, and the loop also looks for
    // stranded tasks after every message it handles.
    std::lock_guard lock(mutex_);
    wake_posted_ = false;
  }
}

void TaskQueue::run_all() {
  // One task at a time from the front: a task that pumps messages (a menu, a message box) may
  // run the queue again from within, and it goes on where this call stands, in posting order.
  // Tasks posted meanwhile wait for the next wake-up, so a task that keeps posting cannot hold
  // the loop here.
  std::size_t due;
  {
    std::lock_guard lock(mutex_);
    due = tasks_.size();
    wake_posted_ = false;
  }
  while (due-- > 0) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return;  // a nested call ran them
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

bool TaskQueue::stranded() const {
  std::lock_guard lock(mutex_);
  return !tasks_.empty() && !wake_posted_;
}

}  // namespace quillora::shell::win
