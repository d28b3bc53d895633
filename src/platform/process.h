// Ending the process, and the fatal report that precedes an abnormal end.
#pragma once

#include <string_view>
#include "common/source_location.h"

namespace quillora::platform {

// Writes one fatal report to standard error: the thread's name, the source position and the
// message. Thread-safe.
void write_fatal_report(std::string_view thread_name, const quillora::SourceLocation& where,
                        std::string_view message);

// Writes `line` and a line break to standard error, unbuffered.
void write_error_line(std::string_view line);

// Ends the process at once with `status`; no destructors or exit handlers run.
[[noreturn]] void exit_process(int status);

}  // namespace quillora::platform
