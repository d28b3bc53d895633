// Helpers of the Wine test program: this program's own path, scratch folders, environment
// variables set for one test, and runs of this program in one of its helper modes (see
// wine_test_main.cpp).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace quillora::wine_test {

std::wstring own_path();

// A new empty folder under the temporary folder, removed with its content when it goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::wstring& path() const { return path_; }
  // `name` inside the folder.
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

// Sets an environment variable of this process (nothing: removes it) until it goes.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, std::optional<std::wstring> value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> old_;
};

// Opens `target` with `program` through open_with_program while the started program (a copy
// of this one) writes the arguments it received to a file; returns them, or the open's error.
Result<std::vector<std::string>> arguments_received(const std::string& program,
                                                    const std::string& target);

struct Finished {
  DWORD status = 0;
  std::string output;  // standard output
  std::string errors;  // standard error
};
// Runs this program with `variable` set to "1", which selects a helper mode, and waits for it.
Finished run_own_mode(const wchar_t* variable);

}  // namespace quillora::wine_test
