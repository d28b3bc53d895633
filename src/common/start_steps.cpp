/*
 * Writes timing lines to standard error when the build defines the marks macro and the environment
 * asks for them; otherwise a mark does nothing.
 */
#include "common/start_steps.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quillora {

#ifdef QUILLORA_START_STEP_MARKS

namespace {

bool marks_wanted() {
  // Read once, at the first mark; changing the variable later has no effect.
  static const bool wanted = [] {
    const char* value = std::getenv("QUILLORA_START_STEPS");
    return value != nullptr && *value != '\0';
  }();
  return wanted;
}

}  // namespace

void mark_start_step(std::string_view step) {
  if (!marks_wanted()) return;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const double seconds = std::chrono::duration<double>(now).count();
  const double cpu = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
  // The length is passed because a string_view need not end in a null.
  std::fprintf(stderr, "quillora-start %.6f %.6f %.*s\n", seconds, cpu,
               static_cast<int>(step.size()), step.data());
}

#else

void mark_start_step(std::string_view) {}

#endif

}  // namespace quillora
