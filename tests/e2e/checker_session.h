// The real checker in a tmux pane, for end-to-end tests: a copy of the built
// program disk on drive A (without any user dictionary, so each test starts
// with an empty one), a parameters file naming drive B, and a data disk on
// drive B whose avdisk names the document "essay". A test writes its segment
// files, then starts the program, which comes up at the menu.
#pragma once

#include "program_run.h"
#include "tmux_session.h"

#include <gtest/gtest.h>

#include <string>

class checker_session : public ::testing::Test {
 protected:
  tmux_session tmux;
  temp_dir program_disk;
  temp_dir data_disk;

  // Skips when tmux, the program or the built program disk is missing.
  void SetUp() override;
  // Starts orthova (or program, a checker built like it) with the two
  // drives, env and args, and waits for the main menu; the pane prints
  // "exit=<status>" when the program ends.
  void start(const std::string& program = "", const pane_env& env = {}, const std::string& args = "");
  // The same in another session (a second checker on the same disks); true
  // once its menu shows.
  bool start_in(tmux_session& session, const std::string& program = "", const pane_env& env = {},
                const std::string& args = "");
  // The pane's text, trailing blanks cut, a line feed after each row.
  std::string screen();
  // True once row shows text (trailing blanks ignored) and nothing else.
  bool row_is(int row, const std::string& text);
};

std::string trimmed(std::string s);
