/*
 * Runs work under an exclusive lock on a file that is opened, locked, unlocked and closed within
 * the one call.
 */
#include <windows.h>

#include "platform/file_lock.h"
#include "platform/os_error.h"
#include "platform/text.h"

namespace quillora::platform {
namespace {

Error lock_error(const std::string& path, DWORD code) {
  return make_error(with_os_error("cannot lock " + path + ": " + system_error_text(code), code));
}

}  // namespace

Result<void> with_file_lock(const std::string& lock_path,
                            const std::function<Result<void>()>& work) {
  // Full sharing lets other processes open the file too, so they wait at LockFileEx instead of
  // failing here.
  HANDLE file = CreateFileW(to_utf16(lock_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lock_error(lock_path, GetLastError());
  // Zeroed, it starts the range at offset 0; unlocking must name the same range.
  OVERLAPPED whole{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    // Read before CloseHandle, which may change the last error.
    const DWORD code = GetLastError();
    CloseHandle(file);
    return lock_error(lock_path, code);
  }
  Result<void> result = work();
  UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  CloseHandle(file);
  return result;
}

}  // namespace quillora::platform
