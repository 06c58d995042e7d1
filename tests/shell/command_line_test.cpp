// The orthova binary's command line: --help and --version, bad arguments and
// refused FILEs, all answered before the screen opens.
#include "program_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

struct outcome {
  int status = -1;
  std::string out, err;
};

// Runs the built orthova with the arguments (already quoted for the shell),
// its input from /dev/null, and collects what it wrote.
outcome run_orthova(const std::string& args) {
  temp_dir dir;
  std::string command = std::string("'") + ORTHOVA_BINARY + "' " + args + " </dev/null >'" + dir.file("out") +
                        "' 2>'" + dir.file("err") + "'";
  int raw = std::system(command.c_str());
  outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = read_file(dir.file("out"));
  o.err = read_file(dir.file("err"));
  return o;
}

std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(CommandLine, HelpAndVersion) {
  outcome v = run_orthova("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, std::string("orthova ") + ORTHOVA_VERSION + "\n");
  EXPECT_EQ(v.err, "");

  outcome h = run_orthova("--help");
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(first_line(h.out), "usage: orthova [OPTION ...] [FILE ...]");
  for (const char* part : {"F5  OK ALL", "ORTHOVA_DRIVE_A", "Exit status:", "passed over whole",
                           "2  a bad option or argument, a FILE refused, or a terminal type that cannot\n"
                           "     place the cursor"})
    EXPECT_NE(h.out.find(part), std::string::npos) << part;
  EXPECT_EQ(h.err, "");
}

// A bad argument: a one-line reason, then the usage, on standard error;
// status 2 and nothing on standard output (the screen never opened).
TEST(CommandLine, BadArgumentsGiveTheReasonAndTheUsage) {
  std::string many;
  for (int i = 0; i < 31; ++i) many += " f" + std::to_string(i) + ".txt";
  struct row {
    std::string args;
    std::string reason;
  } rows[] = {
      {"--bogus", "orthova: unknown option --bogus"},
      {many, "orthova: too many files (at most 30): 31"},
      {"-", "orthova: standard input cannot be corrected in place: name a file"},
      {"--mode troff a.txt",
       "orthova: unknown mode (known: text, markdown, html, xml, tex, email, code, or a language): troff"},
      {"--mode", "orthova: option needs a value: --mode"},
  };
  for (const row& r : rows) {
    outcome o = run_orthova(r.args);
    EXPECT_EQ(o.status, 2) << r.args;
    EXPECT_EQ(first_line(o.err), r.reason);
    EXPECT_NE(o.err.find("usage: orthova"), std::string::npos);
    EXPECT_EQ(o.out, "");
  }
}

// A refused FILE: one line naming the file and the reason, status 2.
TEST(CommandLine, RefusedFileNamesTheFileAndTheReason) {
  temp_dir dir;
  write_file(dir.file("binary.dat"), std::string("ab\0cd", 5));
  outcome missing = run_orthova("'" + dir.file("missing.txt") + "'");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "orthova: " + dir.file("missing.txt") + ": no such file\n");
  EXPECT_EQ(missing.out, "");
  outcome binary = run_orthova("'" + dir.file("binary.dat") + "'");
  EXPECT_EQ(binary.status, 2);
  EXPECT_EQ(binary.err, "orthova: " + dir.file("binary.dat") + ": holds a zero byte at offset 2: it is not a text file\n");
  EXPECT_EQ(read_file(dir.file("binary.dat")), std::string("ab\0cd", 5));
}

// -x and -c, as mail programs and editors call their checker, are taken
// and change nothing: the FILE after them is what counts.
TEST(CommandLine, MailProgramsOptionsAreAccepted) {
  temp_dir dir;
  for (const char* options : {"-x", "-c", "-x -c"}) {
    outcome o = run_orthova(std::string(options) + " '" + dir.file("missing.txt") + "'");
    EXPECT_EQ(o.status, 2) << options;
    EXPECT_EQ(o.err, "orthova: " + dir.file("missing.txt") + ": no such file\n") << options;
  }
}

}  // namespace
