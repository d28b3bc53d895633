// Process entry: names the main thread, runs the application, and turns a fatal error into
// its report and exit status 101.
#include <exception>

#include "app/run.h"
#include "common/fatal.h"
#include "platform/process.h"
#include "platform/thread.h"

int main() {
  using namespace quillora;
  platform::set_main_thread_name();
  try {
    app::run();
  } catch (const FatalError& error) {
    platform::write_fatal_report(platform::current_thread_name(), error.where(), error.what());
    platform::exit_process(101);
  } catch (const std::exception& error) {
    platform::write_fatal_report(platform::current_thread_name(),
                                 quillora::SourceLocation::current(), error.what());
    platform::exit_process(101);
  }
  return 0;
}
