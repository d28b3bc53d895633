#include "shell/win/backend_win.h"

// windows.h first: the OLE and scaling headers rely on its types.
#include <ole2.h>
#include <shellscalingapi.h>

#include "common/source_location.h"

#include "common/fatal.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "shell/message_channel.h"
#include "shell/win/dpi_win.h"
#include "shell/win/runtime_win.h"
#include "shell/win/window_win.h"

namespace quillora::shell {

std::unique_ptr<Backend> make_platform_backend() { return std::make_unique<win::WinBackend>(); }

namespace win {

// The platform's message channel (message_channel_win.js), embedded at build time.
extern const std::string_view kMessageChannelScript;

namespace {

constexpr wchar_t kTaskWindowClass[] = L"QuilloraTasks";
constexpr UINT kRunTask = WM_APP + 1;

// Static initialisation runs on the process's first thread, before main().
const DWORD kMainThread = GetCurrentThreadId();

// The manifest declares no display scaling, so the process asks for per-monitor scaling
// (version 2: the frame and menus scale too) itself, before it creates any window. Windows
// older than 10 version 1703 lack the call and keep the system's default.
void become_per_monitor_dpi_aware() {
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  auto set = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  if (set != nullptr) set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

Result<void> register_class(const WNDCLASSEXW& description) {
  if (RegisterClassExW(&description) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    DWORD code = GetLastError();
    return make_error(platform::with_os_error(
        "cannot register the window class: " + platform::system_error_text(code), code));
  }
  return {};
}

}  // namespace

WinBackend::WinBackend()
    : tasks_([this] {
        HWND window = task_window_.load();
        return window != nullptr && PostMessageW(window, kRunTask, 0, 0);
      }) {}

WinBackend::~WinBackend() {
  windows_.clear();
  if (HWND window = task_window_.exchange(nullptr); window != nullptr) DestroyWindow(window);
  // Tasks that never ran are dropped with the queue, here on the main thread.
  if (ole_) OleUninitialize();
}

Result<void> WinBackend::init() {
  if (GetCurrentThreadId() != kMainThread) {
    return make_error("the event loop must be created on the main thread");
  }
  // Libraries loaded by name are never taken from the current folder. (The default search is
  // otherwise kept: the WebView2 runtime's library loads its own dependencies through it.)
  SetDllDirectoryW(L"");
  become_per_monitor_dpi_aware();
  // Single-threaded COM with OLE: the web view's runtime calls back on this thread, and file
  // drops need OLE's drag-and-drop.
  if (HRESULT result = OleInitialize(nullptr); FAILED(result)) {
    return make_error("cannot initialise OLE on the main thread: " +
                      platform::system_error_text(static_cast<std::uint32_t>(result)));
  }
  ole_ = true;

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windows{};
  windows.cbSize = sizeof(windows);
  windows.style = CS_HREDRAW | CS_VREDRAW;
  windows.lpfnWndProc = WinNativeWindow::window_procedure;
  windows.hInstance = instance;
  windows.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windows.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windows.lpszClassName = kWindowClass;
  if (auto done = register_class(windows); !done) return done;

  WNDCLASSEXW tasks{};
  tasks.cbSize = sizeof(tasks);
  tasks.lpfnWndProc = task_procedure;
  tasks.hInstance = instance;
  tasks.lpszClassName = kTaskWindowClass;
  if (auto done = register_class(tasks); !done) return done;
  HWND task_window = CreateWindowExW(0, kTaskWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     instance, nullptr);
  if (task_window == nullptr) {
    DWORD code = GetLastError();
    return make_error(platform::with_os_error(
        "cannot create the event loop's message window: " + platform::system_error_text(code),
        code));
  }
  SetWindowLongPtrW(task_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  task_window_ = task_window;
  return {};
}

std::string WinBackend::message_channel_script() const {
  return with_message_handler(kMessageChannelScript, "message_channel_win.js");
}

Result<NativeWindow*> WinBackend::create_window(const WindowPlan& plan, WindowEvents events) {
  // Without a runtime there is no web view, so no window is shown at all.
  auto runtime = find_runtime();
  if (!runtime) return make_error(runtime.error());
  auto window = std::make_unique<WinNativeWindow>(*this, plan, std::move(events));
  if (auto created = window->create(plan, *runtime); !created) return make_error(created.error());
  WinNativeWindow* raw = window.get();
  windows_.emplace(raw, std::move(window));
  return static_cast<NativeWindow*>(raw);
}

void WinBackend::forget_window(WinNativeWindow* window) { windows_.erase(window); }

void WinBackend::fail_setup(const std::string& error) {
  fail_with_report("Failed to setup app: " + error);
}

void WinBackend::fail_with_report(const std::string& report) {
  platform::write_fatal_report(platform::current_thread_name(), quillora::SourceLocation::current(),
                               report);
  exit(101);
  while (!windows_.empty()) windows_.begin()->second->destroy();
}

int WinBackend::run(std::function<void()> on_ready) {
  post_to_main([this, on_ready = std::move(on_ready)] {
    if (!exit_requested_) on_ready();
  });
  MSG message;
  while (!exit_requested_) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;  // WM_QUIT (status 0), or no queue left
    TranslateMessage(&message);
    DispatchMessageW(&message);
    // Tasks whose wake-up could not be posted (a full message queue) run here instead.
    if (tasks_.stranded()) tasks_.run_all();
  }
  // The final exit event: the remaining windows and their web views are released.
  while (!windows_.empty()) windows_.begin()->second->destroy();
  return exit_status_;
}

void WinBackend::exit(int status) {
  if (exit_requested_) return;  // the first request decides the status
  exit_requested_ = true;
  exit_status_ = status;
  // Wakes the loop, which then sees the request.
  if (HWND window = task_window_.load(); window != nullptr) PostMessageW(window, WM_NULL, 0, 0);
}

void WinBackend::post_to_main(std::function<void()> task) { tasks_.push(std::move(task)); }

LRESULT CALLBACK WinBackend::task_procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message == kRunTask) {
    auto* backend = reinterpret_cast<WinBackend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (backend != nullptr) backend->tasks_.run_all();
    return 0;
  }
  return DefWindowProcW(hwnd, message, w, l);
}

Monitor describe_monitor(HMONITOR monitor) {
  Monitor described;
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) return described;
  described.name = platform::to_utf8(info.szDevice);
  described.position = {info.rcMonitor.left, info.rcMonitor.top};
  described.size = {static_cast<std::uint32_t>(info.rcMonitor.right - info.rcMonitor.left),
                    static_cast<std::uint32_t>(info.rcMonitor.bottom - info.rcMonitor.top)};
  described.scale_factor = static_cast<double>(monitor_dpi(monitor)) / USER_DEFAULT_SCREEN_DPI;
  return described;
}

std::vector<Monitor> WinBackend::monitors() const {
  std::vector<Monitor> all;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<Monitor>*>(list)->push_back(describe_monitor(monitor));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

std::optional<Monitor> WinBackend::primary_monitor() const {
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (monitor == nullptr) return std::nullopt;
  return describe_monitor(monitor);
}

std::optional<Monitor> WinBackend::monitor_from_point(PhysicalPosition point) const {
  HMONITOR monitor = MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONULL);
  if (monitor == nullptr) return std::nullopt;
  return describe_monitor(monitor);
}

PhysicalPosition WinBackend::cursor_position() const {
  POINT point{};
  if (!GetCursorPos(&point)) return {};
  return {point.x, point.y};
}

}  // namespace win
}  // namespace quillora::shell
