// FatalError: an unrecoverable failure of the thread that raises it.
//
// Raised where the program cannot go on (an impossible settings construction, a shell that
// cannot start). It carries the source position of the failure; the thread's top level
// catches it, writes the fatal report to standard error and ends the thread or process.
#pragma once

#include <stdexcept>
#include <string>
#include "common/source_location.h"

namespace quillora {

class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& message,
                      quillora::SourceLocation where = quillora::SourceLocation::current())
      : std::runtime_error(message), where_(where) {}
  const quillora::SourceLocation& where() const { return where_; }

 private:
  quillora::SourceLocation where_;
};

}  // namespace quillora
