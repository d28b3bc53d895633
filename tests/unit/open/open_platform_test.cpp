// The system side of the open operation on this platform: starting a named program, and the
// text of a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/open.h"

namespace quillora::platform {
namespace {

namespace fs = std::filesystem;

// Trailing line ends, spaces and tabs are cut, while spaces inside the message stay. An empty
// message leaves two spaces in a row, because both belong to the fixed text around it.
TEST(ShellIoError, TrimsTheMessageAndNamesTheCode) {
  EXPECT_EQ(shell_io_error("The system cannot find the file specified.\r\n", 2),
            "Scoped shell IO error: The system cannot find the file specified. (os error 2)");
  EXPECT_EQ(shell_io_error("Access is denied. \t ", 5),
            "Scoped shell IO error: Access is denied. (os error 5)");
  EXPECT_EQ(shell_io_error("", 1155), "Scoped shell IO error:  (os error 1155)");
}

class ProgramStart : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quillora-open-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A program that writes its arguments, one a line after a count, to `record`.
  fs::path write_recorder(const fs::path& record) {
    const fs::path program = folder_ / "recorder";
    // The script writes to a ".part" file and renames it when done, so a record that exists is
    // complete. printf keeps backslashes that echo might interpret. The temporary stream closes at
    // the end of this statement, which matters because Linux does not execute a file that is still
    // open for writing.
    std::ofstream(program)
        << "#!/bin/sh\n"
        << "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
        << (record.string() + ".part") << "'\n"
        << "mv '" << record.string() << ".part' '" << record.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    return program;
  }

  // Polls because the program runs as a separate process and may write its record after the start
  // has returned. On timeout it returns a text that matches no record, so the comparison fails
  // with a readable message.
  static std::string wait_for_file(const fs::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(file)) {
      if (std::chrono::steady_clock::now() > deadline) return "<never written>";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

TEST_F(ProgramStart, TargetIsOneArgumentUnchanged) {
  const fs::path record = folder_ / "record.txt";
  const fs::path program = write_recorder(record);
  // A shell would split this at the space, ; and |, and would run the parts in $( ) and backticks.
  // Passed directly, it arrives as one argument, so the record is the count 1 and then the target.
  const std::string target = "https://example.com/a b\"c\\d'$(touch x)`e`;f|g";
  auto started = open_with_program(program.string(), target);
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(wait_for_file(record), "1\n" + target + "\n");
  // Nothing in the target reached a shell.
  EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

TEST_F(ProgramStart, FailuresCarryTheSystemError) {
  const fs::path not_executable = folder_ / "plain";
  std::ofstream(not_executable) << "#!/bin/sh\n";
  fs::permissions(not_executable, fs::perms::owner_read | fs::perms::owner_write);
  // Executable but without a #! line. Some exec functions, such as execvp, hand such a file to
  // /bin/sh, and expecting error 8 rules that out.
  const fs::path no_interpreter = folder_ / "no-interpreter";
  std::ofstream(no_interpreter) << "echo a script without an interpreter line\n";
  fs::permissions(no_interpreter, fs::perms::owner_all);

  struct FailureCase {
    std::string program;
    std::string error;
  };
  // The first name has no slash and the second is a full path, and both must give error 2. A
  // folder and a file without the execute bit give error 13.
  const FailureCase cases[] = {
      {"quillora-no-such-program-anywhere",
       "Scoped shell IO error: No such file or directory (os error 2)"},
      {(folder_ / "missing").string(),
       "Scoped shell IO error: No such file or directory (os error 2)"},
      {folder_.string(), "Scoped shell IO error: Permission denied (os error 13)"},
      {not_executable.string(), "Scoped shell IO error: Permission denied (os error 13)"},
      // Never run through a shell as a fallback.
      {no_interpreter.string(), "Scoped shell IO error: Exec format error (os error 8)"},
  };
  for (const FailureCase& c : cases) {
    auto started = open_with_program(c.program, "https://example.com/");
    // The error is expected from the call itself, so a failed exec must be known before
    // open_with_program returns.
    ASSERT_FALSE(started) << c.program;
    EXPECT_EQ(started.error(), c.error) << c.program;
  }
}

}  // namespace
}  // namespace quillora::platform
