// orthova README.md and a TeX reference card in a real terminal: the code
// block, the inline code and the card's keys shown dimmed (dark grey), their
// words never offered, the prose's words offered in order, list mode
// listing the same, and the file left exactly as it was.
#include "checker_session.h"
#include "tool_run.h"

#include <string>

namespace {

#ifdef ORTHOVA_E2E_ORTHOVA
const char* const orthova_binary = ORTHOVA_E2E_ORTHOVA;
#else
const char* const orthova_binary = "";
#endif
#ifdef ORTHOVA_E2E_ORTHOVA_LIST
const char* const list_binary = ORTHOVA_E2E_ORTHOVA_LIST;
#else
const char* const list_binary = "";
#endif

// Dark grey: black's bright form, or black drawn bold on eight colours.
bool dimmed(const pane_cell& c) { return c.fg == 8 || (c.fg == 0 && c.bold); }
bool grey(const pane_cell& c) { return (c.fg == 7 || c.fg == -1) && !c.bold; }

class FormatsSession : public checker_session {
 protected:
  // orthova NAME in dir; the pane prints "exit=<status>" when it ends.
  void start_on(const temp_dir& dir, const std::string& name) {
    std::string command = std::string("cd '") + dir.path + "' && '" + orthova_binary + "' " + name +
                          "; echo \"exit=$?\"; exec sleep 600";
    ASSERT_TRUE(tmux.start(command, {{"ORTHOVA_DRIVE_A", program_disk.path}})) << tmux.last_error();
    ASSERT_TRUE(tmux.wait_for_row_text(0, "F1:HELP F2/Esc:QUIT F3:LOOK-UP")) << screen();
  }

  // OK on each word offered until the program ends: the words, a line each.
  std::string accept_every_offered_word() {
    std::string offered;
    for (int k = 0; k < 10 && !tmux.program_ended(); ++k) {
      std::string word = trimmed(tmux.capture_rows()[22]);
      if (word.empty() || tmux.capture_rows()[0].find("F1:HELP") == std::string::npos) break;
      offered += word + "\n";
      EXPECT_TRUE(tmux.send_keys({"F4"}));
      EXPECT_TRUE(tmux.wait_until([&] {
        return tmux.program_ended() || screen().find("exit=") != std::string::npos ||
               trimmed(tmux.capture_rows()[22]) != word;
      })) << screen();
    }
    return offered;
  }

  // List mode lists the same words of the same file as the view offered.
  void list_mode_agrees(const std::string& path, const std::string& offered) {
    tool_result listed = run_tool(list_binary, {"-d", program_disk.path, path});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, offered) << "list mode and the view agree";
  }
};

TEST_F(FormatsSession, ReadmeCodeBlockIsDimmedAndNeverOffered) {
  temp_dir home;
  const std::string readme = home.file("README.md");
  const std::string text =
      "# Instalation\n"
      "\n"
      "Run the `cnfigure` step:\n"
      "\n"
      "```sh\n"
      "./cnfigure --prefx=/usr && mak instal\n"
      "```\n"
      "\n"
      "Then evrything is ready.\n";
  write_file(readme, text);
  start_on(home, "README.md");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(row_is(22, "Instalation")) << screen();
  ASSERT_TRUE(row_is(7, "./cnfigure --prefx=/usr && mak instal")) << screen();
  std::vector<std::vector<pane_cell>> cells = tmux.capture_cells();
  for (int col : {0, 2, 12, 30}) EXPECT_TRUE(dimmed(cells[7][col])) << "code block, column " << col << ": fg " << cells[7][col].fg;
  EXPECT_TRUE(dimmed(cells[6][0])) << "the fence";
  EXPECT_TRUE(dimmed(cells[4][9])) << "inline code";
  EXPECT_TRUE(grey(cells[4][0])) << "prose: fg " << cells[4][0].fg;
  EXPECT_TRUE(grey(cells[10][0])) << "prose: fg " << cells[10][0].fg;

  // OK on each word offered: the heading's, then the last line's; nothing
  // from the code. List mode lists the same words of the same file.
  const std::string offered = accept_every_offered_word();
  ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();
  EXPECT_EQ(offered, "Instalation\nevrything\n");
  EXPECT_EQ(read_file(readme), text);
  list_mode_agrees(readme, offered);
}

// A reference card's own key macros: the keys a \key passes to \kbd are
// dimmed and never offered, the description beside them is checked, and
// list mode lists the same words.
TEST_F(FormatsSession, TexKeysOfTheCardsOwnMacrosAreDimmedAndNeverOffered) {
  temp_dir home;
  const std::string card = home.file("card.tex");
  const std::string text =
      "\\def\\kbd#1{{\\tt#1}\\null}\n"
      "\\def\\key#1#2{\\hbox{#1\\hfil\\kbd{#2}}}\n"
      "\\key{vistit a file}{C-x C-f}\n"
      "Type \\kbd{M-x flyspel} then procede.\n";
  write_file(card, text);
  start_on(home, "card.tex");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(row_is(22, "vistit")) << screen();
  ASSERT_TRUE(row_is(4, "\\key{vistit a file}{C-x C-f}")) << screen();
  std::vector<std::vector<pane_cell>> cells = tmux.capture_cells();
  EXPECT_TRUE(dimmed(cells[4][1])) << "the command";
  EXPECT_TRUE(dimmed(cells[4][20])) << "the keys: fg " << cells[4][20].fg;
  EXPECT_TRUE(dimmed(cells[5][14])) << "the keys inside \\kbd: fg " << cells[5][14].fg;
  EXPECT_TRUE(grey(cells[5][0])) << "prose: fg " << cells[5][0].fg;
  EXPECT_TRUE(grey(cells[4][13])) << "the description: fg " << cells[4][13].fg;

  const std::string offered = accept_every_offered_word();
  ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();
  EXPECT_EQ(offered, "vistit\nprocede\n");
  EXPECT_EQ(read_file(card), text);
  list_mode_agrees(card, offered);
}

}  // namespace
