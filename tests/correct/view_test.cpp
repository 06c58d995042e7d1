// The text view: row breaks, marking, the display of codes, scrolling, and
// reading nothing outside text_buf.
#include "correct_fixture.h"

#include <cstring>

namespace {

class correct_view_test : public correct_test {
 protected:
  // Lays the text out from its start in the view's window and draws it.
  void draw_view() {
    view_start = text_start;
    set_window(0, full_right, 2, 19);
    clear_window();
    layout_view(true);
  }
  // Entries at the offsets; the current one is the entry at current_index.
  void mark(std::initializer_list<int> offsets, int current_index) {
    set_entries(offsets);
    cur_entry = head;
    for (int i = 0; i < current_index; ++i) cur_entry = cur_entry->link;
  }
};

TEST_F(correct_view_test, rows_break_at_spaces_carriage_returns_and_hard_at_the_width) {
  std::string eighty(80, 'x');
  std::string words;
  for (int i = 0; i < 20; ++i) words += "word ";  // 100 characters
  set_text(eighty + "yyy\r\nsecond line\rthird\r" + words);
  cur_entry = nullptr;
  draw_view();
  screen_image s = screen();
  EXPECT_EQ(s.row(2), eighty);             // cut hard: no space to break at
  EXPECT_EQ(row_text(s, 3), "yyy");
  EXPECT_EQ(row_text(s, 4), "second line");  // the line feed is hidden
  EXPECT_EQ(row_text(s, 5), "third");      // a lone carriage return ends a row too
  EXPECT_EQ(s.row(6), std::string(words, 0, 80));  // the space stays at the row's end
  EXPECT_EQ(row_text(s, 7), "word word word word");
  // The line feed after "yyy\r" is the first character of the next row.
  const int starts[] = {0, 80, 84, 97, 103, 183};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(line_starts[r] - text_start, starts[r]) << r;
  EXPECT_EQ(line_starts[6], nullptr);
}

TEST_F(correct_view_test, later_words_are_marked_and_the_current_one_blinks) {
  for (bool mono : {false, true}) {
    if (mono) load_engine(true);
    set_text("aaa bbb ccc ddd");
    mark({0, 4, 8, 12}, 1);
    draw_view();
    screen_image s = screen();
    EXPECT_EQ(s.attr(2, 0), attr_grey) << mono;  // before the current entry: never marked
    EXPECT_EQ(s.attr(2, 4), mono ? 0xF0 : 0x9F) << mono;
    EXPECT_EQ(s.attr(2, 6), mono ? 0xF0 : 0x9F) << mono;
    EXPECT_EQ(s.attr(2, 7), attr_grey) << mono;
    EXPECT_EQ(s.attr(2, 8), mono ? 0x70 : 0x1F) << mono;
    EXPECT_EQ(s.attr(2, 14), mono ? 0x70 : 0x1F) << mono;
    free_list(head);
    head = nullptr;
  }
}

TEST_F(correct_view_test, a_marked_word_cut_by_a_hard_break_is_marked_on_its_first_row_only) {
  set_text(std::string(78, 'x') + " " + std::string(100, 'q'));
  mark({79}, 0);
  draw_view();
  screen_image s = screen();
  // The first row gives its last character back to the space; the run of
  // q has none and is cut hard at 80.
  EXPECT_EQ(s.row(2), std::string(78, 'x') + "  ");
  EXPECT_EQ(s.row(3), std::string(80, 'q'));
  EXPECT_EQ(s.attr(3, 0), 0x9F);
  EXPECT_EQ(s.attr(3, 79), 0x9F);
  EXPECT_EQ(s.attr(4, 0), attr_grey);
  EXPECT_EQ(row_text(s, 4), std::string(20, 'q'));
}

TEST_F(correct_view_test, codes_show_as_their_table_says) {
  // Shown: A, E for 0x05, nothing for 0x12, x green, A for 0xB5, Z for
  // 0xCE, nothing for 0x1A and 0x0A, 0x1B and 0x01 green as they are, 0x80
  // grey, the code byte after 0x12 green even past a hidden 0x1A, and the
  // effect of 0x12 ends with the character it colours.
  const char raw[] = "A\x05\x12x\xb5\xce\x1a\x0a\x1b\x01\x80\x12\x1ay\x12\xb5zB";
  set_text(std::string(raw, sizeof raw - 1));
  cur_entry = nullptr;
  draw_view();
  screen_image s = screen();
  struct cell {
    uint8_t ch, attr;
  };
  const cell expected[] = {{'A', 0x07}, {'E', 0x02}, {'x', 0x02}, {'A', 0x02}, {'Z', 0x02},
                           {0x1B, 0x02}, {0x01, 0x02}, {0x80, 0x07}, {'y', 0x02}, {'A', 0x02},
                           {'z', 0x07}, {'B', 0x07}, {' ', 0x07}};
  for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
    EXPECT_EQ(s.ch(2, static_cast<int>(i)), expected[i].ch) << i;
    EXPECT_EQ(s.attr(2, static_cast<int>(i)), expected[i].attr) << i;
  }
}

TEST_F(correct_view_test, the_view_stops_at_the_first_zero_byte) {
  const char raw[] = "abc def\0ghi jkl";
  set_text(std::string(raw, sizeof raw - 1));
  cur_entry = nullptr;
  draw_view();
  EXPECT_EQ(row_text(screen(), 2), "abc def");
  EXPECT_EQ(row_text(screen(), 3), "");
  EXPECT_EQ(line_starts[1], nullptr);
}

TEST_F(correct_view_test, rows_left_over_from_an_earlier_drawing_are_cleared) {
  std::string t;
  for (int i = 0; i < 5; ++i) t += "line\r\n";
  set_text(t);
  cur_entry = nullptr;
  draw_view();
  ASSERT_EQ(row_text(screen(), 6), "line");
  set_text("short");
  layout_view(true);  // no clearing in between, as after a replacement
  EXPECT_EQ(row_text(screen(), 2), "short");
  for (int r = 3; r <= 19; ++r) EXPECT_EQ(row_text(screen(), r), "") << r;
}

TEST_F(correct_view_test, a_full_last_row_keeps_its_last_character) {
  std::string t(18 * 80, 'x');
  t += "more";
  set_text(t);
  cur_entry = nullptr;
  draw_view();
  EXPECT_EQ(screen().row(19), std::string(80, 'x'));
  EXPECT_EQ(row_text(screen(), 20), "");  // nothing outside the window
}

TEST_F(correct_view_test, scrolling_puts_the_word_on_the_third_row_unless_the_text_ends_first) {
  struct expectation {
    int lines;
    int word_line;
    int top_line;  // the line at the view's top afterwards
  };
  for (expectation e : {expectation{3, 2, 0}, expectation{4, 3, 1}, expectation{30, 20, 18},
                        expectation{30, 28, 26}, expectation{30, 29, 27}}) {
    std::string t;
    std::vector<int> starts;
    for (int i = 0; i < e.lines; ++i) {
      starts.push_back(static_cast<int>(t.size()));
      t += "line text\r\n";
    }
    set_text(t);
    mark({starts[static_cast<size_t>(e.word_line)] + 5}, 0);
    view_start = text_start;
    scroll_to_current();
    EXPECT_EQ(view_start - text_start, e.top_line == 0 ? 0 : starts[static_cast<size_t>(e.top_line)] - 1)
        << e.lines << " " << e.word_line;
    EXPECT_EQ(win_top, 2);
    EXPECT_EQ(win_bottom, 19);
    free_list(head);
    head = nullptr;
  }
}

TEST_F(correct_view_test, current_visible_reads_the_sixteenth_row_start) {
  std::string t;
  for (int i = 0; i < 20; ++i) t += "row\r";
  set_text(t);
  mark({14 * 4, 15 * 4}, 0);
  draw_view();
  EXPECT_TRUE(current_visible());
  cur_entry = cur_entry->link;
  EXPECT_FALSE(current_visible());
}

TEST_F(correct_view_test, a_text_that_fills_the_buffer_is_laid_out_without_reading_past_it) {
  // 8,703 characters and the one zero byte behind them; under the
  // sanitizer any read past text_buf fails the test.
  std::string t;
  while (t.size() < static_cast<size_t>(text_buf_size - 1)) t += "abcdefg ";
  t.resize(text_buf_size - 1);
  t.back() = 'z';
  set_text(t);
  mark({text_buf_size - 4}, 0);
  view_start = text_start;
  scroll_to_current();
  layout_view(true);
  EXPECT_NE(row_text(screen(), 4).find('z'), std::string::npos);
  EXPECT_EQ(word_length(text_buf + text_buf_size - 4, text_limit()), 3);
}

}  // namespace
