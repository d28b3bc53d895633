// Linux: the default handler comes from GIO, which resolves it by the XDG rules (mimeapps.list
// and the desktop files under XDG_CONFIG_HOME, XDG_DATA_HOME and the system folders), as
// every desktop does. A named program is started directly, without a shell.
#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/open.h"

extern char** environ;

namespace quillora::platform {
namespace {

std::string system_message(int code) {
  char buffer[256];
  // GNU strerror_r: the message may be returned without being copied into `buffer`.
  return strerror_r(code, buffer, sizeof buffer);
}

Error os_error(int code) { return make_error(shell_io_error(system_message(code), code)); }

// GIO reports failures in its own error domains; pages expect an operating-system code, so
// the codes with a clear counterpart get that errno and everything else counts as EIO.
int errno_for(const GError* error) {
  if (error->domain == G_SPAWN_ERROR) {
    switch (error->code) {
      case G_SPAWN_ERROR_FORK:
        return EAGAIN;
      case G_SPAWN_ERROR_NOMEM:
        return ENOMEM;
      case G_SPAWN_ERROR_ACCES:
        return EACCES;
      case G_SPAWN_ERROR_PERM:
        return EPERM;
      case G_SPAWN_ERROR_TOO_BIG:
        return E2BIG;
      case G_SPAWN_ERROR_NOEXEC:
        return ENOEXEC;
      case G_SPAWN_ERROR_NAMETOOLONG:
        return ENAMETOOLONG;
      case G_SPAWN_ERROR_NOENT:
        return ENOENT;
      case G_SPAWN_ERROR_NOTDIR:
        return ENOTDIR;
      case G_SPAWN_ERROR_LOOP:
        return ELOOP;
      case G_SPAWN_ERROR_TXTBUSY:
        return ETXTBSY;
      case G_SPAWN_ERROR_NFILE:
        return ENFILE;
      case G_SPAWN_ERROR_MFILE:
        return EMFILE;
      case G_SPAWN_ERROR_INVAL:
        return EINVAL;
      case G_SPAWN_ERROR_ISDIR:
        return EISDIR;
      case G_SPAWN_ERROR_LIBBAD:
        return ELIBBAD;
      default:
        return EIO;
    }
  }
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_NOT_FOUND:
        return ENOENT;
      case G_IO_ERROR_PERMISSION_DENIED:
        return EACCES;
      case G_IO_ERROR_INVALID_ARGUMENT:
        return EINVAL;
      // Among others: no handler is registered for the address's scheme.
      case G_IO_ERROR_NOT_SUPPORTED:
        return EOPNOTSUPP;
      default:
        return EIO;
    }
  }
  return EIO;
}

// The files to try, in order, as execvp would: a name with a slash is used as it is,
// otherwise each PATH entry in turn (an empty entry meaning the current folder). Worked out
// before forking because the child may only make async-signal-safe calls.
std::vector<std::string> search_path(const std::string& program) {
  if (program.find('/') != std::string::npos) return {program};
  std::string path;
  if (const char* value = std::getenv("PATH"); value != nullptr) {
    path = value;
  } else {
    path.resize(confstr(_CS_PATH, nullptr, 0));
    confstr(_CS_PATH, path.data(), path.size());
    path.resize(std::strlen(path.c_str()));
  }
  std::vector<std::string> candidates;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find(':', start);
    std::string folder = path.substr(start, end == std::string::npos ? end : end - start);
    candidates.push_back((folder.empty() ? std::string(".") : folder) + "/" + program);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return candidates;
}

void report(int fd, int error) {
  while (write(fd, &error, sizeof error) < 0 && errno == EINTR) {
  }
}

// In the grandchild: only async-signal-safe calls from here on.
[[noreturn]] void exec_program(const std::vector<const char*>& files, char* const argv[],
                               char* const envp[], int report_fd, long max_fd) {
  // The started program is no part of this application: its own session (no signals from
  // our terminal), no blocked signals, the usual SIGPIPE, and none of our descriptors.
  setsid();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &fallback, nullptr);
  // Close-on-exec rather than closed, so report_fd (already close-on-exec) stays usable
  // until the exec succeeds.
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (long fd = 3; fd < max_fd; ++fd) fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  }

  // execvp's rules, without its fallback of running a file through /bin/sh.
  int error = ENOENT;
  bool denied = false;
  for (const char* file : files) {
    execve(file, argv, envp);
    if (errno == EACCES) {
      denied = true;
    } else if (errno != ENOENT && errno != ENOTDIR && errno != ESTALE && errno != ENODEV &&
               errno != ETIMEDOUT) {
      error = errno;
      denied = false;
      break;
    }
  }
  report(report_fd, denied ? EACCES : error);
  _exit(127);
}

}  // namespace

Result<void> open_with_default(const std::string& target) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(target.c_str(), nullptr, &error)) return {};
  std::string message = error->message;
  const int code = errno_for(error);
  g_error_free(error);
  return make_error(shell_io_error(std::move(message), code));
}

// The program is started from a short-lived intermediate child, which is reaped here at
// once; the program itself is then adopted by init, so nothing of it stays with us, not even
// a zombie. A close-on-exec pipe tells whether its exec succeeded: it reaches end of file
// when the exec closes it, or carries the errno of the failure.
Result<void> open_with_program(const std::string& program, const std::string& target) {
  const std::vector<std::string> candidates = search_path(program);
  std::vector<const char*> files;
  for (const std::string& candidate : candidates) files.push_back(candidate.c_str());
  std::string arg0 = program;
  std::string arg1 = target;
  char* const argv[] = {arg0.data(), arg1.data(), nullptr};
  char* const* envp = environ;
  const long max_fd = sysconf(_SC_OPEN_MAX) > 0 ? sysconf(_SC_OPEN_MAX) : 1024;

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return os_error(errno);
  const pid_t middle = fork();
  if (middle == 0) {
    close(pipe_fds[0]);
    const pid_t child = fork();
    if (child == 0) exec_program(files, argv, envp, pipe_fds[1], max_fd);
    if (child < 0) report(pipe_fds[1], errno);
    _exit(0);
  }
  const int fork_error = errno;
  close(pipe_fds[1]);
  if (middle < 0) {
    close(pipe_fds[0]);
    return os_error(fork_error);
  }
  while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }

  int error = 0;
  ssize_t got;
  while ((got = read(pipe_fds[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  const int read_error = errno;
  close(pipe_fds[0]);
  if (got < 0) return os_error(read_error);
  if (got == static_cast<ssize_t>(sizeof error)) return os_error(error);
  return {};
}

}  // namespace quillora::platform
