// SourceLocation: where in the source a failure was raised, for fatal reports.
//
// Our own small type rather than std::source_location, which not every toolchain we build
// with provides (clang 14 with libstdc++ 12 lacks it); the compiler builtins it uses are
// available in GCC and clang alike.
#pragma once

namespace quillora {

class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) {
    return SourceLocation(file, line);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }

 private:
  constexpr SourceLocation(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};

}  // namespace quillora
