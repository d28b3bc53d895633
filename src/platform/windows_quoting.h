// Quoting one argument for a Windows command line.
//
// Windows hands a program its arguments as one command-line string that the program splits
// itself; nearly every program uses the system's standard splitter (CommandLineToArgvW and
// the C runtime follow the same rules). quote_windows_argument() writes `argument` so that
// splitter gives it back unchanged, as exactly one argument, whatever spaces, quotation marks
// or backslashes it contains. Portable and pure, so it is tested on every platform.
#pragma once

#include <string>
#include <string_view>

namespace quillora::platform {

// The argument in double quotation marks; each quotation mark inside is preceded by a
// backslash, and every run of backslashes that stands before a quotation mark (an inner one
// or the closing one) is doubled. Backslashes elsewhere stay as they are.
std::string quote_windows_argument(std::string_view argument);

}  // namespace quillora::platform
