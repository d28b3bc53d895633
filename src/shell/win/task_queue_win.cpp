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
  std::deque<std::function<void()>> due;
  {
    std::lock_guard lock(mutex_);
    due.swap(tasks_);
    wake_posted_ = false;
  }
  for (auto& task : due) {
    task();
    task = nullptr;
  }
}

bool TaskQueue::stranded() const {
  std::lock_guard lock(mutex_);
  return !tasks_.empty() && !wake_posted_;
}

}  // namespace quillora::shell::win
