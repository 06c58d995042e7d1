// The suggester of the real program in a real terminal: LOOK-UP for "Wich"
// shows the classic lists by default and the extended list (with "Which"
// first, in the same rows and keys) when --suggestions or
// ORTHOVA_SUGGESTIONS chooses it; a bad choice ends before the screen opens.
#include "checker_session.h"

#include <string>

namespace {

class SuggestionsChoice : public checker_session {
 protected:
  // Opens the correction screen on "Wich" and LOOK-UP; the first suggestion
  // shown (row 21 from column 10) comes back.
  std::string first_suggestion(const std::string& args, const pane_env& env = {}) {
    write_file(data_disk.file("essay.wri"), "Wich garden keeps its quiet rows.\r\n");
    start("", env, args);
    if (HasFatalFailure()) return "";
    EXPECT_TRUE(tmux.send_keys({"c"}));
    EXPECT_TRUE(row_is(22, "Wich")) << screen();
    EXPECT_TRUE(tmux.send_keys({"F3"}));
    EXPECT_TRUE(tmux.wait_for_row_text(0, "Use CURSOR keys, then ENTER to select.")) << screen();
    EXPECT_TRUE(tmux.wait_until([&] { return trimmed(tmux.capture_rows()[21]).size() > 10; })) << screen();
    std::string row21 = tmux.capture_rows()[21];
    return row21.substr(10, row21.find(' ', 10) - 10);
  }
};

// The classic lists for "wich" hold words of its first letter and length
// only: "Wick" comes first, "Which" not at all.
TEST_F(SuggestionsChoice, ClassicByDefault) {
  EXPECT_EQ(first_suggestion(""), "Wick") << screen();
  EXPECT_EQ(screen().find("Which"), std::string::npos) << screen();
}

TEST_F(SuggestionsChoice, ExtendedByOptionTakenWithEnter) {
  ASSERT_EQ(first_suggestion("--suggestions extended"), "Which") << screen();
  EXPECT_EQ(tmux.capture_cells()[21][10].bg, 1) << "marked on red";
  // The same keys: right moves the mark, left back, ENTER takes it.
  ASSERT_TRUE(tmux.send_keys({"Right"}));
  ASSERT_TRUE(tmux.wait_until([&] { return tmux.capture_cells()[21][10].bg != 1; })) << screen();
  ASSERT_TRUE(tmux.send_keys({"Left"}));
  ASSERT_TRUE(tmux.wait_until([&] { return tmux.capture_cells()[21][10].bg == 1; })) << screen();
  ASSERT_TRUE(tmux.send_keys({"Enter"}));
  EXPECT_TRUE(row_is(22, "Which")) << screen();
}

TEST_F(SuggestionsChoice, ExtendedBySetting) {
  EXPECT_EQ(first_suggestion("", {{"ORTHOVA_SUGGESTIONS", "extended"}}), "Which") << screen();
}

TEST_F(SuggestionsChoice, TheOptionOverridesTheSetting) {
  EXPECT_EQ(first_suggestion("--suggestions classic", {{"ORTHOVA_SUGGESTIONS", "extended"}}), "Wick") << screen();
}

#ifdef ORTHOVA_E2E_ORTHOVA
TEST_F(SuggestionsChoice, AnUnknownChoiceEndsWithStatusTwo) {
  std::string command = std::string("'") + ORTHOVA_E2E_ORTHOVA + "' --suggestions best; echo \"exit=$?\"; exec sleep 600";
  ASSERT_TRUE(tmux.start(command, {{"ORTHOVA_DRIVE_A", program_disk.path}, {"ORTHOVA_DRIVE_B", data_disk.path}}));
  ASSERT_TRUE(tmux.wait_for_text("exit=2")) << screen();
  EXPECT_NE(screen().find("unknown suggestions \"best\" (known: classic, extended)"), std::string::npos) << screen();
}
#endif

}  // namespace
