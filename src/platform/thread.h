// Threads with a chosen stack reservation and a name.
//
// The settings record is built on such a thread (8 MiB reservation). The name is given to the
// operating system (Linux truncates it to 15 bytes) and kept whole for fatal reports.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "common/result.h"

namespace quillora::platform {

class NamedThread {
 public:
  NamedThread(NamedThread&&) noexcept;
  NamedThread& operator=(NamedThread&&) noexcept;
  ~NamedThread();  // REQUIRES: joined

  // Waits, without a time limit, until the thread has ended.
  void join();

  struct Impl;

 private:
  friend Result<NamedThread> start_thread(std::string, std::size_t, std::function<void()>);
  explicit NamedThread(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Starts `body` on a new thread whose stack is reserved (not committed) with `stack_reservation`
// bytes. On failure, the error is the operating system's description.
Result<NamedThread> start_thread(std::string name, std::size_t stack_reservation,
                                 std::function<void()> body);

// The full name of the calling thread as given to start_thread, or "main" for the process's
// first thread (named by set_main_thread_name), or "<unnamed>".
const std::string& current_thread_name();
void set_main_thread_name();

// For the implementations: records the calling thread's full name.
void set_current_thread_full_name(std::string name);

}  // namespace quillora::platform
