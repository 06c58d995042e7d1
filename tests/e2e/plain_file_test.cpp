// orthova FILE in a real terminal: a UTF-8 letter with line-feed line ends,
// shown as an editor shows it, one word corrected with LOOK-UP and one typed
// over, and the file's bytes afterwards.
#include "checker_session.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

#ifdef ORTHOVA_E2E_ORTHOVA
const char* const orthova_binary = ORTHOVA_E2E_ORTHOVA;
#else
const char* const orthova_binary = "";
#endif

class PlainFileSession : public checker_session {};

TEST_F(PlainFileSession, LetterCorrectedWithLookUpAndOk) {
  temp_dir home;
  const std::string letter = home.file("letter.txt");
  const std::string text =
      "Dear friend,\n"
      "Thank you for the caf\xC3\xA9 visit.\n"
      "Teh garden was na\xC3\xAFve and lovely.\n"
      "I wrote you a lettr.\n";
  write_file(letter, text);
  chmod(letter.c_str(), 0640);
  std::string command = std::string("cd '") + home.path + "' && '" + orthova_binary +
                        "' letter.txt; echo \"exit=$?\"; exec sleep 600";
  ASSERT_TRUE(tmux.start(command, {{"ORTHOVA_DRIVE_A", program_disk.path}})) << tmux.last_error();

  // Straight into the letter: no menu, each line on its own row, the
  // accented letters as themselves, and café and naïve never offered.
  ASSERT_TRUE(tmux.wait_for_row_text(0, "F1:HELP F2/Esc:QUIT F3:LOOK-UP")) << screen();
  ASSERT_TRUE(row_is(22, "Teh")) << screen();
  EXPECT_TRUE(row_is(2, "Dear friend,")) << screen();
  EXPECT_TRUE(row_is(3, "Thank you for the caf\xC3\xA9 visit.")) << screen();
  EXPECT_TRUE(row_is(4, "Teh garden was na\xC3\xAFve and lovely.")) << screen();
  EXPECT_TRUE(row_is(5, "I wrote you a lettr.")) << screen();

  // LOOK-UP: ENTER takes the marked suggestion, F4 puts it in the text.
  ASSERT_TRUE(tmux.send_keys({"F3"}));
  ASSERT_TRUE(tmux.wait_for_row_text(0, "Use CURSOR keys, then ENTER to select.")) << screen();
  ASSERT_TRUE(tmux.wait_until([&] { return trimmed(tmux.capture_rows()[21]).size() > 10; })) << screen();
  // The suggestions stand on row 21 from column 10; Right moves the marking
  // to "The".
  std::istringstream shown(tmux.capture_rows()[21].substr(10));
  std::vector<std::string> keys;
  std::string suggestion;
  while (shown >> suggestion && suggestion != "The") keys.push_back("Right");
  ASSERT_EQ(suggestion, "The") << screen();
  const std::string chosen = "The";
  keys.push_back("Enter");
  ASSERT_TRUE(tmux.send_keys(keys));
  ASSERT_TRUE(row_is(22, chosen)) << screen();
  ASSERT_TRUE(tmux.wait_for_row_text(0, "F1:HELP")) << screen();
  ASSERT_TRUE(tmux.send_keys({"F4"}));

  // Typed over, then OK: the last correction ends the program.
  ASSERT_TRUE(row_is(22, "lettr")) << screen();
  ASSERT_TRUE(tmux.send_keys({"BSpace", "BSpace", "BSpace", "BSpace", "BSpace"}));
  ASSERT_TRUE(tmux.send_text("letter"));
  ASSERT_TRUE(row_is(22, "letter")) << screen();
  ASSERT_TRUE(tmux.send_keys({"F4"}));
  ASSERT_TRUE(tmux.wait_for_row_text(23, "All words done: ENTER saves the file")) << screen();
  ASSERT_TRUE(tmux.send_keys({"Enter"}));
  ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();

  std::string expected = text;
  expected.replace(expected.find("Teh"), 3, chosen);
  expected.replace(expected.find("lettr"), 5, "letter");
  EXPECT_EQ(read_file(letter), expected);
  struct stat st {};
  ASSERT_EQ(stat(letter.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(home.path), fs::directory_iterator()), 1)
      << "no temporary file is left beside the letter";
}

// A hang-up or kill in the middle of a document: the file already done
// holds its corrections, the one being corrected is as it was, and no
// temporary file is left.
TEST_F(PlainFileSession, SignalsMidDocumentLeaveEachFileWholeOrAsItWas) {
  for (int sig : {SIGHUP, SIGTERM, SIGKILL}) {
    temp_dir home;
    write_file(home.file("a.txt"), "Teh garden.\n");
    write_file(home.file("b.txt"), "The lettr and teh sky.\n");
    std::string command = std::string("cd '") + home.path + "' && exec '" + orthova_binary + "' a.txt b.txt";
    ASSERT_TRUE(tmux.start(command, {{"ORTHOVA_DRIVE_A", program_disk.path}})) << tmux.last_error();
    ASSERT_TRUE(row_is(22, "Teh")) << screen();
    ASSERT_TRUE(tmux.send_keys({"Delete", "Delete", "Delete"}));
    ASSERT_TRUE(tmux.send_text("The"));
    ASSERT_TRUE(tmux.send_keys({"F4"}));
    ASSERT_TRUE(tmux.wait_for_row_text(23, "All words done: ENTER saves the file")) << screen();
    ASSERT_TRUE(tmux.send_keys({"Enter"}));
    ASSERT_TRUE(row_is(22, "lettr")) << screen();
    ASSERT_TRUE(tmux.send_keys({"BSpace", "BSpace", "BSpace", "BSpace", "BSpace"}));
    ASSERT_TRUE(tmux.send_text("letter"));
    ASSERT_TRUE(tmux.send_keys({"F4"}));
    ASSERT_TRUE(row_is(22, "teh")) << screen();
    ASSERT_EQ(kill(tmux.pane_pid(), sig), 0);
    ASSERT_TRUE(tmux.wait_for_end()) << screen();
    EXPECT_EQ(read_file(home.file("a.txt")), "The garden.\n") << sig;
    EXPECT_EQ(read_file(home.file("b.txt")), "The lettr and teh sky.\n") << sig;
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path), fs::directory_iterator()), 2) << sig;
    tmux.kill();
  }
}

}  // namespace
