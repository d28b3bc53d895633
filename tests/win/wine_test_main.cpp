// Entry point of the Wine test program. Besides running the tests, the program serves as the
// "program" that open_with_program starts: when QUILLORA_WRITE_ARGUMENTS_TO names a file, it
// writes the arguments that the system's splitter gives it there and ends.
#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/text.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (const wchar_t* path = _wgetenv(L"QUILLORA_WRITE_ARGUMENTS_TO"); path && *path) {
    return write_arguments(path);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
