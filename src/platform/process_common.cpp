/*
 * Builds each report as one complete string, then writes and flushes it to standard error under
 * one shared lock, so reports from different threads do not mix.
 */
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/error_box.h"
#include "platform/process.h"

namespace quillora::platform {
namespace {

// Source positions are reported relative to the source tree ("src/app/run.cpp"), whatever
// folder the build ran in.
std::string_view tree_relative(std::string_view file) {
  // The last match counts: "/home/src/q/src/app/run.cpp" gives "src/app/run.cpp", with at + 1
  // dropping the leading slash. "/src/" wins when both folders occur.
  for (std::string_view root : {"/src/", "/tests/"}) {
    if (auto at = file.rfind(root); at != std::string_view::npos) return file.substr(at + 1);
  }
  return file;
}

std::mutex& stderr_mutex() {
  // Constructed on first use, so a report made during static initialization already finds a usable
  // lock.
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void write_fatal_report(std::string_view thread_name, const quillora::SourceLocation& where,
                        std::string_view message) {
  std::string report = "fatal error in thread '" + std::string(thread_name) + "' at " +
                       std::string(tree_relative(where.file_name())) + ":" +
                       std::to_string(where.line()) + ": " + std::string(message) + "\n";
  std::lock_guard lock(stderr_mutex());
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
  // Still under the lock, so texts are kept in the order they were written.
  keep_error_text(report);
}

void write_error_line(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::lock_guard lock(stderr_mutex());
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  keep_error_text(text);
}

}  // namespace quillora::platform
