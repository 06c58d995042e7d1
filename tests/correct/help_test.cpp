// The help page: what of help.txt is shown, the page when the file cannot
// be read, and the shipped program disk's help file.
#include "correct_fixture.h"

#include <string>

namespace {

class correct_help_test : public correct_test {
 protected:
  // Shows the help page with the keys; returns the screen at the key wait.
  screen_image show(std::initializer_list<int> keys = {key_enter}) {
    size_t before = snapshots().size();
    headless_push_key(snap);
    for (int k : keys) headless_push_key(k);
    show_help();
    EXPECT_EQ(headless_keys_left(), 0u);
    return snapshots().at(before);
  }
};

TEST_F(correct_help_test, the_page_ends_at_the_at_sign_and_skips_line_feeds) {
  ASSERT_TRUE(write_file(disk.file("HELP.TXT"), "First line\r\n\r\nThird line\nsame row@Never shown\r\n"));
  screen_image s = show({key_f5});  // a function key closes it too
  EXPECT_EQ(row_text(s, 0), "First line");
  EXPECT_EQ(row_text(s, 1), "");
  EXPECT_EQ(row_text(s, 2), "Third linesame row");
  EXPECT_EQ(s.attr(0, 0), attr_cyan);
  EXPECT_EQ(s.text().find("Never"), std::string::npos);
  for (int r = 0; r < 24; ++r) EXPECT_EQ(row_text(screen(), r), "") << r;  // left cleared
}

TEST_F(correct_help_test, only_the_first_1024_bytes_are_read) {
  std::string page;
  for (int i = 0; i < 20; ++i) page += std::string(49, 'a' + i) + "\r\n";  // 51 bytes a line
  page += "@";
  ASSERT_TRUE(write_file(disk.file("help.txt"), page));
  screen_image s = show();
  // Byte 1,023 is the third character of line 21 (index 20); nothing of
  // the at sign or beyond shows.
  EXPECT_EQ(row_text(s, 19), std::string(49, 'a' + 19));
  EXPECT_EQ(row_text(s, 20), "");
  std::string big;
  for (int i = 0; i < 30; ++i) big += std::string(49, 'a' + i % 26) + "\r\n";
  ASSERT_TRUE(write_file(disk.file("help.txt"), big));
  s = show();
  EXPECT_EQ(row_text(s, 20), std::string(4, 'a' + 20));  // 1024 - 20 * 51 bytes
}

TEST_F(correct_help_test, a_missing_file_is_reported_on_the_page) {
  screen_image s = show({'x'});
  EXPECT_NE(s.text().find("The help file help.txt could not be read from the program disk."), std::string::npos);
  EXPECT_NE(s.text().find("Press any key to continue."), std::string::npos);
  ASSERT_TRUE(write_file(disk.file("help.txt"), ""));
  s = show({'x'});
  EXPECT_NE(s.text().find("could not be read"), std::string::npos);
}

TEST_F(correct_help_test, no_memory_for_the_page_ends_the_program) {
  EXPECT_EXIT(
      {
        headless_push_key('x');
        heap_fail_alloc(1);
        show_help();
      },
      ::testing::ExitedWithCode(exit_status_failed), "");
}

// The help file of the program disk: the keys it must explain, and the
// limits of the page (1,024 bytes read, 24 rows of 80 columns).
TEST(correct_shipped_help_file, fits_the_page_and_names_every_key) {
  std::string page = read_file(std::string(ORTHOVA_SOURCE_DIR) + "/disk/help.txt");
  ASSERT_FALSE(page.empty());
  size_t at = page.find('@');
  ASSERT_NE(at, std::string::npos);
  EXPECT_LE(at + 1, 1024u) << "the at sign must lie within the bytes read";
  std::string text = page.substr(0, at);
  int rows = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    std::string l = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos) << "lines end with CR LF: " << l;
    EXPECT_LT(l.size(), 80u) << l;  // a line of 80 would push its line end onto the next row
    ++rows;
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  EXPECT_LE(rows, 24);
  for (const char* needle : {"F1", "F2", "Esc", "F3", "F4", "F5", "F6", "F7", "ENTER", "Ins", "Del",
                             "Backspace", "OK ALL & ADD TO DICT.", "Ctrl-\\"})
    EXPECT_NE(text.find(needle), std::string::npos) << needle;
}

}  // namespace
