// The correction screen of the real program in a real terminal: a short
// document with a typing error, a wrong letter order and a name, corrected
// with LOOK-UP, an edit, and OK ALL & ADD TO DICT.; then the files written.
#include "checker_session.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class CorrectSession : public checker_session {
 protected:
  // The edit field (row 22) shows word.
  bool field_is(const std::string& word) { return row_is(22, word); }
};

TEST_F(CorrectSession, LookUpEditAndAddToTheUserDictionary) {
  write_file(data_disk.file("essay.wri"),
             "Teh garden keeps its quiet rows.\r\nThe onoin grows under a patient sky.\r\n"
             "Zorblax waters it.\r\n");
  start();
  ASSERT_TRUE(tmux.send_keys({"c"}));
  ASSERT_TRUE(tmux.wait_for_row_text(0, "F1: HELP  F2: MENU   F3: LOOK-UP")) << screen();
  ASSERT_TRUE(field_is("Teh")) << screen();
  std::vector<std::vector<pane_cell>> cells = tmux.capture_cells();
  ASSERT_EQ(cells.size(), 25u);
  EXPECT_TRUE(cells[2][0].blink) << "the current word blinks";
  EXPECT_EQ(cells[3][4].bg, 4) << "a later misspelling is marked on blue";
  EXPECT_FALSE(cells[3][4].blink);

  // Help and back.
  ASSERT_TRUE(tmux.send_keys({"F1"}));
  ASSERT_TRUE(tmux.wait_for_text("ORTHOVA SPELLING CHECKER - HELP")) << screen();
  ASSERT_TRUE(tmux.send_keys({"Enter"}));
  ASSERT_TRUE(tmux.wait_for_row_text(0, "F1: HELP")) << screen();

  // LOOK-UP: the suggestions start at column 10 with the first one marked
  // in white on red; ENTER takes the marked one.
  ASSERT_TRUE(tmux.send_keys({"F3"}));
  ASSERT_TRUE(tmux.wait_for_row_text(0, "Use CURSOR keys, then ENTER to select.")) << screen();
  ASSERT_TRUE(tmux.wait_until([&] { return trimmed(tmux.capture_rows()[21]).size() > 10; })) << screen();
  std::string row21 = tmux.capture_rows()[21];
  ASSERT_EQ(trimmed(row21.substr(0, 10)), "") << screen();
  std::string chosen = row21.substr(10, row21.find(' ', 10) - 10);
  EXPECT_EQ(chosen[0], 'T') << "suggestions take the word's capital";
  cells = tmux.capture_cells();
  EXPECT_EQ(cells[21][10].bg, 1) << "marked on red";
  ASSERT_TRUE(tmux.send_keys({"Enter"}));
  ASSERT_TRUE(field_is(chosen)) << screen();
  ASSERT_TRUE(tmux.wait_for_row_text(0, "F1: HELP")) << screen();
  ASSERT_TRUE(tmux.send_keys({"F4"}));

  // Typed over, then OK.
  ASSERT_TRUE(field_is("onoin")) << screen();
  ASSERT_TRUE(tmux.send_text("onion"));
  ASSERT_TRUE(field_is("onion")) << screen();
  ASSERT_TRUE(tmux.send_keys({"F4"}));

  // OK ALL & ADD TO DICT.
  ASSERT_TRUE(field_is("Zorblax")) << screen();
  ASSERT_TRUE(tmux.send_keys({"F6"}));
  ASSERT_TRUE(tmux.wait_for_row_text(10, "CHECK SPELLING")) << screen();

  // The same document again: the added word passes now.
  ASSERT_TRUE(tmux.send_keys({"c"}));
  ASSERT_TRUE(tmux.wait_for_row_text(12, "No misspellings for essay.")) << screen();
  ASSERT_TRUE(tmux.send_keys({"Enter"}));
  ASSERT_TRUE(tmux.wait_for_row_text(10, "CHECK SPELLING")) << screen();
  ASSERT_TRUE(tmux.send_keys({"q"}));
  ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();

  EXPECT_EQ(read_file(data_disk.file("essay.wri")),
            chosen + " garden keeps its quiet rows.\r\nThe onion grows under a patient sky.\r\n"
            "Zorblax waters it.\r\n");
  EXPECT_EQ(read_file(program_disk.file("USERDICT.TXT")), std::string("  Zorblax  \x1a"));
  EXPECT_FALSE(fs::exists(data_disk.file("tempxxx.~~~")));
}

TEST_F(CorrectSession, LeavingWithF2AfterACorrectionAsksAndNoKeepsTheFile) {
  const std::string original = "Teh garden keeps its quiet rows.\r\nThe onoin grows.\r\n";
  write_file(data_disk.file("essay.wri"), original);
  start();
  ASSERT_TRUE(tmux.send_keys({"c"}));
  ASSERT_TRUE(field_is("Teh")) << screen();
  ASSERT_TRUE(tmux.send_text("The"));
  ASSERT_TRUE(tmux.send_keys({"F4"}));
  ASSERT_TRUE(field_is("onoin")) << screen();
  ASSERT_TRUE(tmux.send_keys({"F2"}));
  ASSERT_TRUE(tmux.wait_for_row_text(22, "Save changes? (Y or N)")) << screen();
  ASSERT_TRUE(tmux.send_keys({"n"}));
  ASSERT_TRUE(tmux.wait_for_row_text(10, "CHECK SPELLING")) << screen();
  ASSERT_TRUE(tmux.send_keys({"q"}));
  ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();
  EXPECT_EQ(read_file(data_disk.file("essay.wri")), original);
}

}  // namespace
