#include <windows.h>

#include <exception>
#include <string>

#include "common/fatal.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace quillora::platform {

void set_current_thread_full_name(std::string name);

struct NamedThread::Impl {
  HANDLE handle = nullptr;
  std::string name;
  std::function<void()> body;
};

namespace {

// SetThreadDescription exists from Windows 10 version 1607 on; where it is missing the name
// lives only in the thread-local copy that fatal reports use.
using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

SetThreadDescriptionFn set_thread_description() {
  static const SetThreadDescriptionFn function = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return SetThreadDescriptionFn{};
    return reinterpret_cast<SetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
  }();
  return function;
}

// The fatal report of the exception being handled, then status 101. An uncaught exception
// would otherwise end in abort(), whose "Runtime Error" message box a windowed program may
// show with nobody to read it.
[[noreturn]] void report_exception_and_exit(std::exception_ptr exception) {
  try {
    if (exception) std::rethrow_exception(exception);
    write_fatal_report(current_thread_name(), quillora::SourceLocation::current(),
                       "terminated without an exception");
  } catch (const FatalError& error) {
    write_fatal_report(current_thread_name(), error.where(), error.what());
  } catch (const std::exception& error) {
    write_fatal_report(current_thread_name(), quillora::SourceLocation::current(), error.what());
  } catch (...) {
    write_fatal_report(current_thread_name(), quillora::SourceLocation::current(),
                       "an exception of an unknown type");
  }
  exit_process(101);
}

// Everything else that ends in std::terminate (a callback's exception reaching a C frame, a
// thread of the standard library) gets the same report. Installed before main runs.
[[maybe_unused]] const std::terminate_handler kPreviousTerminate =
    std::set_terminate([] { report_exception_and_exit(std::current_exception()); });

DWORD WINAPI thread_entry(void* arg) {
  auto* impl = static_cast<NamedThread::Impl*>(arg);
  if (auto describe = set_thread_description()) {
    describe(GetCurrentThread(), to_utf16(impl->name).c_str());
  }
  set_current_thread_full_name(impl->name);
  try {
    impl->body();
  } catch (...) {
    report_exception_and_exit(std::current_exception());
  }
  return 0;
}

}  // namespace

NamedThread::NamedThread(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NamedThread::NamedThread(NamedThread&&) noexcept = default;
NamedThread& NamedThread::operator=(NamedThread&&) noexcept = default;
NamedThread::~NamedThread() = default;

void NamedThread::join() {
  if (impl_ && impl_->handle != nullptr) {
    WaitForSingleObject(impl_->handle, INFINITE);
    CloseHandle(impl_->handle);
    impl_->handle = nullptr;
  }
}

Result<NamedThread> start_thread(std::string name, std::size_t stack_reservation,
                                 std::function<void()> body) {
  auto impl = std::make_unique<NamedThread::Impl>();
  impl->name = std::move(name);
  impl->body = std::move(body);
  // With STACK_SIZE_PARAM_IS_A_RESERVATION the size reserves address space; only the
  // executable's default commit is backed up front.
  impl->handle = CreateThread(nullptr, stack_reservation, thread_entry, impl.get(),
                              STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (impl->handle == nullptr) {
    DWORD code = GetLastError();
    return make_error(with_os_error(system_error_text(code), code));
  }
  return NamedThread(std::move(impl));
}

void set_main_thread_name() {
  if (auto describe = set_thread_description()) describe(GetCurrentThread(), L"main");
  set_current_thread_full_name("main");
}

}  // namespace quillora::platform
