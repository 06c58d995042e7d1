// The terminal machine's refusals, without a terminal.
#include "terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

// In a child whose standard input is not a terminal, terminal_open fails with
// a message and changes nothing.
TEST(TerminalOpen, RefusesWhenInputIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, STDIN_FILENO);
    platform_start(terminal_machine());
    char error[200] = "";
    bool opened = terminal_open(error, sizeof error);
    ssize_t ignored = write(fds[1], error, std::strlen(error));
    (void)ignored;
    _exit(opened ? 1 : 0);
  }
  close(fds[1]);
  char message[200] = "";
  ssize_t n = read(fds[0], message, sizeof message - 1);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "terminal_open succeeded without a terminal";
  ASSERT_GT(n, 0);
  EXPECT_STREQ(message, "the checker needs a terminal (80 by 25 or larger)");
}

}  // namespace
