// The orthova program and its terminal: the progress screen follows a slow
// check percentage by percentage, and a terminal that cannot place the cursor
// is refused with the terminal left as it was.
#include "checker_session.h"

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

#ifdef ORTHOVA_E2E_SLOW_CHECKER
const char* const slow_checker_path = ORTHOVA_E2E_SLOW_CHECKER;
#else
const char* const slow_checker_path = nullptr;
#endif
#ifdef ORTHOVA_E2E_ORTHOVA
const char* const orthova_path = ORTHOVA_E2E_ORTHOVA;
#else
const char* const orthova_path = nullptr;
#endif

// Every read of MAINDICT.HUF waits 40 ms and every word of the document is
// looked up there once, so each 25 words' percentage stands for a second:
// each is on screen, whole, while the check goes on, the last one too.
TEST_F(checker_session, TheProgressScreenShowsEveryPercentageWhileTheCheckRuns) {
  if (slow_checker_path == nullptr) GTEST_SKIP() << "the slow checker is not built";
  std::string text;
  for (int i = 0; i < 100; ++i) text += "zygote ";
  write_file(data_disk.file("essay.wri"), text);
  start(slow_checker_path, {{"ORTHOVA_TEST_SLOW_MS", "40"}});
  ASSERT_TRUE(tmux.send_keys({"Enter"}));
  // Words 25, 50 and 75 start at 175, 350 and 525 of 700 bytes.
  const std::vector<std::string> expected = {"PERCENT CHECKED:   0", "PERCENT CHECKED:   25", "PERCENT CHECKED:   50",
                                             "PERCENT CHECKED:   75"};
  std::vector<std::string> seen;
  ASSERT_TRUE(tmux.wait_until(
      [&] {
        std::vector<std::string> rows = tmux.capture_rows();
        if (rows.size() < 15) return false;
        std::string line = trimmed(rows[14]);
        size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos) line = line.substr(start);
        if (line.rfind("PERCENT", 0) == 0 && (seen.empty() || seen.back() != line)) seen.push_back(line);
        return screen().find("CHECKING SPELLING") == std::string::npos && !seen.empty();
      },
      20000))
      << screen();
  EXPECT_EQ(seen, expected);
}

// The loading message is on screen while the dictionaries load slowly (the
// fast dictionary's one read takes 5 s), not only once they have loaded:
// the wait may take as long as a loaded machine needs, as the menu replaces
// the message once the load ends.
TEST_F(checker_session, TheLoadingMessageShowsWhileTheDictionariesLoad) {
  if (slow_checker_path == nullptr) GTEST_SKIP() << "the slow checker is not built";
  write_file(data_disk.file("essay.wri"), "the garden\r\n");
  std::string command = std::string("'") + slow_checker_path + "'; echo \"exit=$?\"; exec sleep 600";
  ASSERT_TRUE(tmux.start(command, {{"ORTHOVA_DRIVE_A", program_disk.path},
                                   {"ORTHOVA_DRIVE_B", data_disk.path},
                                   {"ORTHOVA_TEST_SLOW_FILE", "FASTDICT.HUF"},
                                   {"ORTHOVA_TEST_SLOW_MS", "5000"}}))
      << tmux.last_error();
  ASSERT_TRUE(tmux.wait_for_text("Loading Dictionaries ...")) << screen();
  EXPECT_EQ(screen().find("CHECK SPELLING"), std::string::npos) << "shown while loading, before the menu";
  EXPECT_TRUE(tmux.wait_for_row_text(10, "CHECK SPELLING")) << screen();
}

class TerminalRefusal : public ::testing::Test {
 protected:
  tmux_session tmux;
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (orthova_path == nullptr) GTEST_SKIP() << "orthova is not built";
  }
};

// TERM=dumb, TERM unset, a type terminfo does not know: one line naming the
// trouble, exit status 2, and the terminal as it was (no alternate screen,
// canonical mode with echo).
TEST_F(TerminalRefusal, ATerminalWithoutCursorAddressingIsRefusedWithStatusTwo) {
  struct fixture {
    const char* setting;
    const char* says;
  };
  const fixture cases[] = {
      {"TERM=dumb", "terminal type \"dumb\" cannot place the cursor"},
      {"-u TERM", "TERM is not set"},
      {"TERM=no-such-terminal", "terminal type \"no-such-terminal\" is unknown to terminfo"},
  };
  temp_dir disk;
  for (const fixture& c : cases) {
    SCOPED_TRACE(c.setting);
    tmux_session session;
    std::string command = std::string("stty -a > '") + disk.file("before") + "'; env " + c.setting + " '" +
                          orthova_path + "' 2> '" + disk.file("err") + "'; echo \"exit=$?\"; stty -a > '" + disk.file("after") +
                          "'; echo done; exec sleep 600";
    ASSERT_TRUE(session.start(command, {{"ORTHOVA_DRIVE_A", ORTHOVA_DISK_DIR}})) << session.last_error();
    ASSERT_TRUE(session.wait_for_text("done"));
    std::vector<std::string> lines;
    for (const std::string& row : session.capture_rows())
      if (!trimmed(row).empty()) lines.push_back(trimmed(row));
    EXPECT_EQ(lines, (std::vector<std::string>{"exit=2", "done"})) << "nothing drawn on the terminal";
    std::string err = read_file(disk.file("err"));
    EXPECT_EQ(err.rfind("orthova: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_EQ(session.display("#{alternate_on}"), "0");
    EXPECT_EQ(read_file(disk.file("after")), read_file(disk.file("before")));
  }
}

}  // namespace
