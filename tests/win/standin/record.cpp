/*
 * Appends calls, events and faults as numbered JSON lines to one file. A thread mismatch becomes a
 * fault, a fault becomes an event, and calls and events meet in write_line, which numbers and
 * flushes them under a lock.
 */
#include "record.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace standin {
namespace {

// Opened once, on first use; "wb" empties the file of an earlier run. A failed open stays null and
// is not tried again.
std::FILE* record_file() {
  static std::FILE* file = [] {
    std::wstring path = runtime_folder() + L"\\calls.jsonl";
    return _wfopen(path.c_str(), L"wb");
  }();
  return file;
}

// Zero means no owner yet, as Windows gives no thread that id.
std::atomic<DWORD> owner_thread{0};

void write_line(const std::string& members) {
  static std::mutex lock;
  // Held across numbering and writing, so the numbers rise in file order.
  std::lock_guard hold(lock);
  static unsigned long long sequence = 0;
  std::FILE* file = record_file();
  if (file == nullptr) return;
  std::string line = "{\"seq\":" + std::to_string(++sequence) + "," + members + "}\n";
  std::fwrite(line.data(), 1, line.size(), file);
  std::fflush(file);
}

}  // namespace

std::wstring runtime_folder() {
  HMODULE self = nullptr;
  // The function's own address picks this library rather than the executable; the unchanged count
  // means no FreeLibrary is due.
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&runtime_folder), &self);
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
    // A truncated name returns the full buffer size, so 260 of 260 means retry with 520.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  // <folder>\EBWebView\x64\EmbeddedBrowserWebView.dll
  for (int level = 0; level < 3; ++level) {
    auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) break;
    path.resize(slash);
  }
  return path;
}

void record_call(std::string_view object, std::string_view call, const CallArgs& args) {
  write_line("\"object\":" + json_string(object) + ",\"call\":" + json_string(call) +
             ",\"args\":" + args.object());
}

void record_event(std::string_view event, const CallArgs& details) {
  std::string members = details.object();
  // Drops the outer braces: {"a":1} becomes "a":1, and {} becomes empty, which adds no comma
  // below.
  members = members.substr(1, members.size() - 2);
  write_line("\"event\":" + json_string(event) + (members.empty() ? "" : "," + members));
}

void record_fault(std::string_view what, std::string_view object, std::string_view call) {
  CallArgs fault;
  fault.add_utf8("fault", std::string(what));
  fault.add_utf8("object", std::string(object));
  fault.add_utf8("during", std::string(call));
  fault.add_number("thread", static_cast<long long>(GetCurrentThreadId()));
  record_event("fault", fault);
}

void take_ownership_thread() { owner_thread = GetCurrentThreadId(); }

void check_thread(std::string_view object, std::string_view call) {
  const DWORD owner = owner_thread.load();
  if (owner != 0 && owner != GetCurrentThreadId()) {
    record_fault("called from another thread than the environment's", object, call);
  }
}

std::string hresult_text(HRESULT result) {
  switch (result) {
    case S_OK:
      return "S_OK";
    case S_FALSE:
      return "S_FALSE";
    case E_NOINTERFACE:
      return "E_NOINTERFACE";
    case E_NOTIMPL:
      return "E_NOTIMPL";
    case E_POINTER:
      return "E_POINTER";
    default: {
      char text[16];
      std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
      return text;
    }
  }
}

}  // namespace standin
