/*
 * Lets a test start this same program as a separate process and collect what it produced through
 * files. Each run gets a scratch folder for those files and sets an environment variable just
 * around the start, because a child process takes its copy of the environment when it is created.
 * The parent then waits, either for the answer file to appear or for the process to end, and reads
 * the files before the folder's destructor removes them.
 */
#include "wine_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/open.h"
#include "platform/text.h"

namespace quillora::wine_test {
namespace {

std::string read_file(const std::wstring& path) {
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace

std::wstring own_path() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return self;
}

ScratchFolder::ScratchFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id keeps concurrent runs apart and the counter keeps folders within one run apart:
  // process 40 makes names ending in 40-1, then 40-2.
  static int made = 0;
  path_ = std::wstring(temp) + L"quillora-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(++made);
  // Process ids are reused, so a folder left by an earlier run may already have this name.
  std::filesystem::remove_all(std::filesystem::path(path_));
  std::filesystem::create_directories(std::filesystem::path(path_));
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which matters in a destructor.
  std::filesystem::remove_all(std::filesystem::path(path_), ignored);
}

ScopedVariable::ScopedVariable(const wchar_t* name, std::optional<std::wstring> value)
    : name_(name) {
  if (const wchar_t* old = _wgetenv(name)) old_ = old;
  // With a null value this call removes the variable; the _wputenv call below does the same in the
  // C runtime's own copy, which _wgetenv reads, when nothing follows the equals sign.
  SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
  _wputenv((name_ + L"=" + value.value_or(L"")).c_str());
}

ScopedVariable::~ScopedVariable() {
  SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr);
  _wputenv((name_ + L"=" + old_.value_or(L"")).c_str());
}

Result<std::vector<std::string>> arguments_received(const std::string& program,
                                                    const std::string& target) {
  ScratchFolder answer;
  const std::wstring out = answer / L"arguments.bin";
  Result<void> opened = [&] {
    ScopedVariable mode(L"QUILLORA_WRITE_ARGUMENTS_TO", out);
    return platform::open_with_program(program, target);
  }();
  if (!opened) return make_error(opened.error());

  // The started program runs on its own; wait for its answer, with a generous limit so a
  // program that never writes fails the test instead of hanging it.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Existence is enough to start reading, since the writer renames a finished file to this name.
  while (GetFileAttributesW(out.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (std::chrono::steady_clock::now() > give_up) {
      return make_error("the started program wrote no arguments");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::vector<std::string> received;
  const std::string text = read_file(out);
  // Each zero byte ends one argument, so "a", zero, zero yields "a" and an empty argument.
  for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
       start = end + 1) {
    received.push_back(text.substr(start, end - start));
  }
  return received;
}

Finished run_own_mode(const wchar_t* variable) {
  ScratchFolder folder;
  const std::wstring out_path = folder / L"stdout.txt";
  const std::wstring err_path = folder / L"stderr.txt";
  // The TRUE makes both file handles inheritable, without which the child could not use them as
  // its standard streams.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE out = CreateFileW(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, 0, nullptr);
  HANDLE err = CreateFileW(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write to its command line, hence a mutable string; the quotes keep a path
  // with spaces whole.
  std::wstring command = L"\"" + own_path() + L"\"";
  Finished finished;
  BOOL started = [&] {
    ScopedVariable mode(variable, L"1");
    return CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &process);
  }();
  CloseHandle(out);
  CloseHandle(err);
  if (!started) {
    ADD_FAILURE() << "cannot start " << platform::to_utf8(command);
    return finished;
  }
  // Generous: it only turns a hung helper into a failure.
  if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the helper did not end";
    TerminateProcess(process.hProcess, 1);
  }
  GetExitCodeProcess(process.hProcess, &finished.status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  finished.output = read_file(out_path);
  finished.errors = read_file(err_path);
  return finished;
}

}  // namespace quillora::wine_test
