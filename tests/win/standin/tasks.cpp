/*
 * Runs functions later from the message loop, by way of a message-only window. Each task is moved
 * to the heap and its address travels in the message's LPARAM or as the timer's identifier; the
 * window procedure takes ownership back and deletes the task after running it. Before its time has
 * come, post_when() posts itself again about every 5 ms, while post_later() sets a timer. The
 * window belongs to the thread that first asks for it.
 */
#include "tasks.h"

#include <windows.h>

#include <memory>

namespace standin {
namespace {

constexpr UINT kRunTask = WM_APP + 7;
constexpr wchar_t kClass[] = L"QuilloraStandinRuntimeTasks";

LRESULT CALLBACK task_procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message == kRunTask) {
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(l));
    (*task)();
    return 0;
  }
  if (message == WM_TIMER) {
    // The timer's identifier is the task it runs, once.
    KillTimer(hwnd, w);
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(w));
    (*task)();
    return 0;
  }
  return DefWindowProcW(hwnd, message, w, l);
}

HWND task_window() {
  static HWND window = [] {
    HMODULE self = nullptr;
    // The class is registered for the module that contains the procedure, which need not be the
    // program's executable.
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&task_procedure), &self);
    WNDCLASSEXW description{};
    description.cbSize = sizeof(description);
    description.lpfnWndProc = task_procedure;
    description.hInstance = self;
    description.lpszClassName = kClass;
    RegisterClassExW(&description);
    return CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, self, nullptr);
  }();
  return window;
}

}  // namespace

void post_task(std::function<void()> task) {
  auto* posted = new std::function<void()>(std::move(task));
  // A refused post leaves the task with its sender, so it is deleted here.
  if (!PostMessageW(task_window(), kRunTask, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
}

void post_when(unsigned long long due, std::function<void()> task) {
  if (GetTickCount64() >= due) return post_task(std::move(task));
  // Asked again from the loop until it is time; the loop goes on meanwhile.
  post_task([due, task = std::move(task)]() mutable {
    Sleep(5);
    post_when(due, std::move(task));
  });
}

void post_later(unsigned milliseconds, std::function<void()> task) {
  auto* timed = new std::function<void()>(std::move(task));
  if (SetTimer(task_window(), reinterpret_cast<UINT_PTR>(timed), milliseconds, nullptr) == 0) {
    delete timed;
  }
}

}  // namespace standin
