#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_lock.h"
#include "platform/os_error.h"

namespace quillora::platform {
namespace {

Error lock_error(const std::string& path, int code) {
  char buffer[256];
  // GNU strerror_r: the message may be returned without being copied into `buffer`.
  return make_error(
      with_os_error("cannot lock " + path + ": " + strerror_r(code, buffer, sizeof buffer), code));
}

}  // namespace

Result<void> with_file_lock(const std::string& lock_path,
                            const std::function<Result<void>()>& work) {
  const int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return lock_error(lock_path, errno);
  int locked;
  do {
    locked = flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int code = errno;
    close(fd);
    return lock_error(lock_path, code);
  }
  Result<void> result = work();
  // Closing the file gives the lock up.
  close(fd);
  return result;
}

}  // namespace quillora::platform
