// The orthova program in a real terminal: the title screen, the menu's
// marking, a document checked, and QUIT.
#include "checker_session.h"

#include <string>
#include <vector>

namespace {

// Terminals report high intensity in two ways: light cyan (colour 6) passes as foreground 14, or
// as 6 with bold.
bool bright(const pane_cell& c, int colour) { return c.fg == colour + 8 || (c.fg == colour && c.bold); }

class ShellTitle : public checker_session {
 protected:
  void SetUp() override {
    checker_session::SetUp();
    // A skip raised in the base set-up returns only from that function, so without this check the
    // program would still be started.
    if (IsSkipped()) return;
    write_file(data_disk.file("essay.wri"), "the garden\r\n");
    start();
  }

  // True when the menu item on row has the red marking.
  bool marked(int row) {
    std::vector<std::vector<pane_cell>> cells = tmux.capture_cells();
    // A capture without 25 rows counts as unmarked, which keeps the index in range and lets a
    // polling caller try again. Column 30 is where the item texts begin.
    return cells.size() == 25u && cells[static_cast<size_t>(row)][30].bg == 1;
  }
};

TEST_F(ShellTitle, TitleTextsOnTheirRowsAndTheMenuMarked) {
  std::vector<std::string> rows = tmux.capture_rows();
  ASSERT_EQ(rows.size(), 25u);
  const std::pair<int, std::string> lines[] = {
      {1, "ORTHOVA WRITING TOOLS (TM)"},  {3, "PRESENTS"},
      {6, "ORTHOVA (TM) VERSION 2.0"},    {19, "Developed by the Orthova team"},
      {20, "with care for every word"},   {22, "COPYRIGHT 2026 THE ORTHOVA AUTHORS"},
  };
  // Each text must be centred in 80 columns: the 26 characters of the first give (80 - 26) / 2 =
  // 27, the column whose colour is checked below.
  for (const auto& [row, text] : lines)
    EXPECT_EQ(rows[static_cast<size_t>(row)].find(text), (80 - text.size()) / 2) << "row " << row << "\n" << screen();
  EXPECT_EQ(rows[10].find("CHECK SPELLING"), 30u);
  EXPECT_EQ(rows[12].find("QUIT"), 30u);
  EXPECT_EQ(trimmed(rows[24]), "");

  std::vector<std::vector<pane_cell>> cells = tmux.capture_cells();
  ASSERT_EQ(cells.size(), 25u);
  EXPECT_TRUE(bright(cells[10][30], 7)) << "0x4F: bright white, fg " << cells[10][30].fg;
  EXPECT_EQ(cells[10][30].bg, 1) << "on red";
  EXPECT_TRUE(bright(cells[12][30], 6)) << "QUIT in light cyan";
  EXPECT_NE(cells[12][30].bg, 1);
  EXPECT_TRUE(bright(cells[1][27], 6)) << "the title in light cyan";

  ASSERT_TRUE(tmux.send_keys({"Down"}));
  // Both rows are polled together because the mark has to leave row 10 as well as reach row 12.
  EXPECT_TRUE(tmux.wait_until([&] { return marked(12) && !marked(10); })) << "Down marks QUIT";
  ASSERT_TRUE(tmux.send_keys({"Enter"}));
  EXPECT_TRUE(tmux.wait_for_text("exit=0")) << screen();
}

TEST_F(ShellTitle, CheckSpellingThenQuit) {
  ASSERT_TRUE(tmux.send_keys({"c"}));
  ASSERT_TRUE(tmux.wait_for_row_text(12, "No misspellings for essay.")) << screen();
  ASSERT_TRUE(tmux.send_keys({"Enter"}));
  ASSERT_TRUE(tmux.wait_for_row_text(10, "CHECK SPELLING")) << screen();
  ASSERT_TRUE(tmux.send_keys({"q"}));
  EXPECT_TRUE(tmux.wait_for_text("exit=0")) << screen();
  // Checking a document without misspellings must leave its bytes as they were, CR LF included.
  EXPECT_EQ(read_file(data_disk.file("essay.wri")), "the garden\r\n");
}

}  // namespace
