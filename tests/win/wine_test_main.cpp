// Entry point of the Wine test program. Besides running the tests, the program serves as the
// "program" that open_with_program starts: when QUILLORA_WRITE_ARGUMENTS_TO names a file, it
// writes the arguments that the system's splitter gives it there and ends. Other variables
// select helper modes that tests run as a process of their own and watch from outside.
#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>
// windows.h first: delayimp.h relies on its types.
#include <delayimp.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/text.h"
#include "platform/thread.h"

namespace {

// One argument after another, each followed by a zero byte, in UTF-8. Written to a side file
// and renamed, so the waiting test never reads half of it.
int write_arguments(const std::wstring& path) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return 1;
  std::string text;
  for (int i = 1; i < count; ++i) {
    text += quillora::platform::to_utf8(arguments[i]);
    text += '\0';
  }
  LocalFree(arguments);
  const std::wstring partial = path + L".partial";
  FILE* file = _wfopen(partial.c_str(), L"wb");
  if (file == nullptr) return 1;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  return MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}

bool mode(const wchar_t* variable) {
  const wchar_t* value = _wgetenv(variable);
  return value != nullptr && *value != L'\0';
}

[[noreturn]] void throw_on_purpose() { throw std::runtime_error("thrown on purpose"); }

// Loads icu.dll as the delay-load helper does on the first ICU call: the notification hook
// first, the system's bare-name search when the hook leaves it. Prints the file loaded.
int load_icu() {
  DelayLoadInfo info{};
  info.cb = sizeof(info);
  info.szDll = "icu.dll";
  HMODULE module = nullptr;
  if (__pfnDliNotifyHook2 != nullptr) {
    module = reinterpret_cast<HMODULE>(__pfnDliNotifyHook2(dliNotePreLoadLibrary, &info));
  }
  if (module == nullptr) module = LoadLibraryA(info.szDll);
  if (module == nullptr) return 2;
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(module, path, MAX_PATH);
  std::fputs(quillora::platform::to_utf8(path).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const wchar_t* path = _wgetenv(L"QUILLORA_WRITE_ARGUMENTS_TO"); path && *path) {
    return write_arguments(path);
  }
  if (mode(L"QUILLORA_THROW_IN_NAMED_THREAD")) {
    auto thread = quillora::platform::start_thread("thrower", 1 << 20, throw_on_purpose);
    if (thread.ok()) thread->join();
    return 0;
  }
  if (mode(L"QUILLORA_THROW_IN_STD_THREAD")) {
    std::thread(throw_on_purpose).join();
    return 0;
  }
  if (mode(L"QUILLORA_LOAD_ICU")) return load_icu();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
