// The data disk shared by two real checkers: while one corrects a document,
// a second started on the same disk is told that the disk is in use and
// goes back to its menu; the first then saves as usual.
#include "checker_session.h"

#include <string>

namespace {

class DataDisk : public checker_session {};

TEST_F(DataDisk, ASecondCheckerIsToldTheDiskIsInUse) {
  const std::string text = "Teh garden keeps its quiet rows.\r\n" + std::string(12000, ' ') + "\r\nThe end.\r\n";
  write_file(data_disk.file("essay.wri"), text);
  start();
  ASSERT_TRUE(tmux.send_keys({"c"}));
  ASSERT_TRUE(row_is(22, "Teh")) << screen();
  ASSERT_TRUE(file_exists(data_disk.file("tempxxx.~~~"))) << "the first checker's copy";

  tmux_session second;
  ASSERT_TRUE(start_in(second)) << second.last_error();
  ASSERT_TRUE(second.send_keys({"c"}));
  ASSERT_TRUE(second.wait_for_row_text(9, "Another checker is using the data disk in drive B."));
  ASSERT_TRUE(second.send_keys({"Enter"}));
  ASSERT_TRUE(second.wait_for_row_text(10, "CHECK SPELLING")) << "back at its menu";
  ASSERT_TRUE(second.send_keys({"q"}));
  ASSERT_TRUE(second.wait_for_text("exit=0"));
  EXPECT_TRUE(file_exists(data_disk.file("tempxxx.~~~"))) << "the second checker touched nothing";

  // The first one goes on and saves.
  ASSERT_TRUE(tmux.send_text("The"));
  ASSERT_TRUE(tmux.send_keys({"F4"}));
  ASSERT_TRUE(tmux.wait_for_text("No misspellings") || tmux.wait_for_row_text(10, "CHECK SPELLING")) << screen();
  ASSERT_TRUE(tmux.send_keys({"Enter"}));
  ASSERT_TRUE(tmux.wait_for_row_text(10, "CHECK SPELLING")) << screen();
  ASSERT_TRUE(tmux.send_keys({"q"}));
  ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();
  std::string expected = text;
  expected.replace(0, 3, "The");
  EXPECT_EQ(read_file(data_disk.file("essay.wri")), expected);
  EXPECT_FALSE(file_exists(data_disk.file("tempxxx.~~~")));
}

}  // namespace
