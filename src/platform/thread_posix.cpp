#include <pthread.h>

#include <cstring>
#include <string>

#include "platform/os_error.h"
#include "platform/thread.h"

namespace quillora::platform {

struct NamedThread::Impl {
  pthread_t handle{};
  bool joined = false;
  std::string name;
  std::function<void()> body;
};

namespace {

void* thread_entry(void* arg) {
  auto* impl = static_cast<NamedThread::Impl*>(arg);
  // The kernel keeps 15 bytes of a thread name; the full name stays in the thread-local copy.
  std::string short_name = impl->name.substr(0, 15);
  pthread_setname_np(pthread_self(), short_name.c_str());
  set_current_thread_full_name(impl->name);
  impl->body();
  return nullptr;
}

}  // namespace

NamedThread::NamedThread(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NamedThread::NamedThread(NamedThread&&) noexcept = default;
NamedThread& NamedThread::operator=(NamedThread&&) noexcept = default;
NamedThread::~NamedThread() = default;

void NamedThread::join() {
  if (impl_ && !impl_->joined) {
    pthread_join(impl_->handle, nullptr);
    impl_->joined = true;
  }
}

Result<NamedThread> start_thread(std::string name, std::size_t stack_reservation,
                                 std::function<void()> body) {
  auto impl = std::make_unique<NamedThread::Impl>();
  impl->name = std::move(name);
  impl->body = std::move(body);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Linux maps thread stacks lazily, so this size is a reservation, not a commitment.
  int rc = pthread_attr_setstacksize(&attr, stack_reservation);
  if (rc == 0) rc = pthread_create(&impl->handle, &attr, thread_entry, impl.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return make_error(with_os_error(std::strerror(rc), rc));
  return NamedThread(std::move(impl));
}

void set_main_thread_name() { set_current_thread_full_name("main"); }

}  // namespace quillora::platform
