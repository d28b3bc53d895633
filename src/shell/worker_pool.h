// WorkerPool: threads for operations that answer later (opening an address, for example).
//
// Tasks run on one of a small number of threads started on demand; they must not touch a web
// view or window directly: replies go through a request's ReplySlot, which carries them back
// to the main thread. Thread-safe.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillora::shell {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned max_threads = 4);
  ~WorkerPool();  // finishes queued tasks, then joins
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> task);

 private:
  void work();

  const unsigned max_threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  unsigned idle_ = 0;
  bool stopping_ = false;
};

}  // namespace quillora::shell
