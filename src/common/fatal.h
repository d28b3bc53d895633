// FatalError: an unrecoverable failure of the thread that raises it.
//
// Raised where the program cannot go on (an impossible settings construction, a shell that
// cannot start). It carries the source position of the failure; the thread's top level
// catches it, writes the fatal report to standard error and ends the thread or process.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>

namespace quillora {

class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& message,
                      std::source_location where = std::source_location::current())
      : std::runtime_error(message), where_(where) {}
  const std::source_location& where() const { return where_; }

 private:
  std::source_location where_;
};

}  // namespace quillora
