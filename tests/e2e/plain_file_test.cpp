// orthova FILE in a real terminal: a UTF-8 letter with line-feed line ends,
// shown as an editor shows it, one word corrected with LOOK-UP and one typed
// over, and the file's bytes afterwards.
#include "checker_session.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

int truncate_to(const std::string& path, long size) {
  if (!write_file(path, "")) return -1;
  return truncate(path.c_str(), size);
}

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
      "Teh garden was fianc\xC3\xA9" "e and lovely.\n"
      "I wrote you a lettr.\n";
  write_file(letter, text);
  chmod(letter.c_str(), 0640);
  std::string command = std::string("cd '") + home.path + "' && '" + orthova_binary +
                        "' letter.txt; echo \"exit=$?\"; exec sleep 600";
  ASSERT_TRUE(tmux.start(command, {{"ORTHOVA_DRIVE_A", program_disk.path}})) << tmux.last_error();

  // Straight into the letter: no menu, each line on its own row, the
  // accented letters as themselves, and café and fiancée, words of the
  // disk's exact-form table, accepted.
  ASSERT_TRUE(tmux.wait_for_row_text(0, "F1:HELP F2/Esc:QUIT F3:LOOK-UP")) << screen();
  ASSERT_TRUE(row_is(22, "Teh")) << screen();
  EXPECT_TRUE(row_is(2, "Dear friend,")) << screen();
  EXPECT_TRUE(row_is(3, "Thank you for the caf\xC3\xA9 visit.")) << screen();
  EXPECT_TRUE(row_is(4, "Teh garden was fianc\xC3\xA9" "e and lovely.")) << screen();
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

// A letter holding each kind of word the text rule knows: quotes and
// possessives, the typographic apostrophe, elided forms, addresses, paths,
// numbers with suffixes, identifiers, a name of irregular case (in the user
// dictionary), accented words and mojibake. Only the three real
// misspellings stop the check, and the corrected possessive keeps the
// writer's apostrophe.
TEST_F(PlainFileSession, LetterOfEveryKindStopsOnlyAtItsMisspellings) {
  temp_dir home;
  const std::string letter = home.file("letter.txt");
  const std::string text =
      "Dear Dr. McCarthy,\n"
      "The students' essays and the parents\xE2\x80\x99 letters: 'quoted' well.\n"
      "It isn\xE2\x80\x99t the wrold\xE2\x80\x99s end, 'tis true, at five o'clock.\n"
      "See https://www.example.org/teh or mail jane.doe@example.edu today.\n"
      "Files in /usr/share/teh and ~/teh/notes, x86_64 and mp3 builds.\n"
      "On the 42nd day of the 1990s, the 3rd caf\xC3\xA9 in Z\xC3\xBCrich was a fianc\xC3\xA9" "e\xE2\x80\x99s.\n"
      "It costs \xC3\x82\xC2\xA3" "5 and \xE2\x80\x9Cteh\xE2\x80\x9D is all.\n"
      "I hope to recieve your reply.\n";
  write_file(letter, text);
  write_file(program_disk.file("USERDICT.TXT"), "  McCarthy  \x1A");
  std::string command = std::string("cd '") + home.path + "' && '" + orthova_binary +
                        "' letter.txt; echo \"exit=$?\"; exec sleep 600";
  ASSERT_TRUE(tmux.start(command, {{"ORTHOVA_DRIVE_A", program_disk.path}})) << tmux.last_error();

  ASSERT_TRUE(tmux.wait_for_row_text(0, "F1:HELP F2/Esc:QUIT F3:LOOK-UP")) << screen();
  // The possessive with the typographic apostrophe, shown in the field with '.
  ASSERT_TRUE(row_is(22, "wrold's")) << screen();
  // The code page has no glyph for U+2019: the view shows it as itself.
  EXPECT_TRUE(row_is(4, "It isn\xE2\x80\x99t the wrold\xE2\x80\x99s end, 'tis true, at five o'clock.")) << screen();
  ASSERT_TRUE(tmux.send_text("world's"));
  ASSERT_TRUE(row_is(22, "world's")) << screen();
  ASSERT_TRUE(tmux.send_keys({"F4"}));
  // "teh" in curly quotes; the address's and the paths' are never offered.
  ASSERT_TRUE(row_is(22, "teh")) << screen();
  ASSERT_TRUE(tmux.send_text("the"));
  ASSERT_TRUE(tmux.send_keys({"F4"}));
  ASSERT_TRUE(row_is(22, "recieve")) << screen();
  ASSERT_TRUE(tmux.send_text("receive"));
  ASSERT_TRUE(tmux.send_keys({"F4"}));
  // The file's last word answered, it is saved at once.
  ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();

  std::string expected = text;
  expected.replace(expected.find("wrold"), 5, "world");
  expected.replace(expected.find("\xE2\x80\x9Cteh") + 3, 3, "the");
  expected.replace(expected.find("recieve"), 7, "receive");
  EXPECT_EQ(read_file(letter), expected);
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

// Out of memory in the checker itself (a personal list far too large for
// the address space ulimit -v leaves, the file sparse): the terminal is
// given back, one line says why, and the status is 1. (AddressSanitizer
// cannot run under a lowered address-space limit.)
TEST_F(PlainFileSession, OutOfMemoryGivesTheTerminalBackAndSaysSo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under a lowered address-space limit";
#endif
  temp_dir home;
  write_file(home.file("letter.txt"), "Teh garden.\n");
  ASSERT_EQ(truncate_to(program_disk.file("PERSONAL.TXT"), 256L << 20), 0);
  std::string command = std::string("cd '") + home.path + "' && ulimit -v 131072 && '" + orthova_binary +
                        "' letter.txt; echo \"exit=$?\"; exec sleep 600";
  ASSERT_TRUE(tmux.start(command, {{"ORTHOVA_DRIVE_A", program_disk.path}})) << tmux.last_error();
  ASSERT_TRUE(tmux.wait_for_text("exit=1")) << screen();
  EXPECT_EQ(trimmed(tmux.capture_rows()[0]), "orthova: out of memory") << screen();
  EXPECT_EQ(tmux.display("#{alternate_on}"), "0");
  EXPECT_EQ(read_file(home.file("letter.txt")), "Teh garden.\n");
}

// Two real checkers on one file: while the first shows the file (its lock
// held), a second started on it, under another name too, is refused at
// once, before any screen, with the reason and status 2.
TEST_F(PlainFileSession, ASecondCheckerOnTheSameFileIsRefused) {
  temp_dir home;
  write_file(home.file("letter.txt"), "Teh garden.\n");
  fs::create_symlink(home.file("letter.txt"), home.file("link.txt"));
  std::string command = std::string("cd '") + home.path + "' && '" + orthova_binary +
                        "' letter.txt; echo \"exit=$?\"; exec sleep 600";
  ASSERT_TRUE(tmux.start(command, {{"ORTHOVA_DRIVE_A", program_disk.path}})) << tmux.last_error();
  ASSERT_TRUE(row_is(22, "Teh")) << screen();
  for (const char* name : {"letter.txt", "link.txt"}) {
    std::string second = std::string("cd '") + home.path + "' && '" + orthova_binary + "' " + name +
                         " >out 2>err </dev/null; echo $? >status";
    ASSERT_EQ(std::system(second.c_str()), 0);
    EXPECT_EQ(read_file(home.file("status")), "2\n") << name;
    EXPECT_EQ(read_file(home.file("err")),
              "orthova: " + std::string(name) + " is being corrected by another checker\n");
    EXPECT_EQ(read_file(home.file("out")), "") << "no screen";
  }
  ASSERT_TRUE(tmux.send_keys({"Delete", "Delete", "Delete"}));
  ASSERT_TRUE(tmux.send_text("The"));
  ASSERT_TRUE(tmux.send_keys({"F4"}));
  ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();
  EXPECT_EQ(read_file(home.file("letter.txt")), "The garden.\n");
}

}  // namespace
