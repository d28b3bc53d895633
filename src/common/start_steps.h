// Start-up step marks, for measuring where the time to the first page goes.
//
// The program writes no log: a mark does nothing, except in a bench build (the "bench"
// preset, QUILLORA_BUILD_BENCH) run with the environment variable QUILLORA_START_STEPS set to
// anything non-empty. Then each mark
// writes one line to standard error, "quillora-start <seconds> <cpu seconds> <step>": <seconds>
// is the monotonic clock (CLOCK_MONOTONIC on Linux, the clock Python's time.monotonic() reads),
// so a benchmark can subtract its own launch time; <cpu seconds> is the processor time this
// process has used so far, all threads, which a busy machine moves far less than the clock.
// bench/startup/startup_bench.py reads these lines.
//
// Callable from any thread.
#pragma once

#include <string_view>

namespace quillora {

void mark_start_step(std::string_view step);

}  // namespace quillora
