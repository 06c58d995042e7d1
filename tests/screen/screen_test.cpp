// The screen window and text output, on the headless machine.
#include "headless.h"
#include "platform.h"
#include "screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every cell of the screen, for before-and-after comparisons.
std::vector<video_cell> screen_cells() {
  // The cells are copied row by row, so the cell at row r, column c has index r * 80 + c, and a
  // saved copy is not touched by later output.
  const video_cell* v = video_memory();
  return std::vector<video_cell>(v, v + video_rows * video_cols);
}

bool same_cell(const video_cell& a, const video_cell& b) { return a.ch == b.ch && a.attr == b.attr; }

// Fills the whole screen with one character and attribute straight through
// the BIOS, so that anything written afterwards stands out.
void fill_screen(uint8_t ch, uint8_t attr) {
  // The write starts at the hardware cursor, so the cursor must go to the top left first for the
  // count to cover the screen exactly.
  bios_set_cursor_position(0, 0);
  bios_write_char_attr(ch, attr, video_rows * video_cols);
}

// The text of screen row r from column c, n cells.
std::string cells_text(int r, int c, int n) { return headless_row_text(r).substr(static_cast<size_t>(c), static_cast<size_t>(n)); }

::testing::AssertionResult cursor_on_window_cell() {
  // cur_row and cur_col count from the window's corner. In a window with left 10 and top 5, window
  // cell column 9, row 2 is screen column 19, row 7.
  int row = win_top + cur_row, col = win_left + cur_col;
  if (video_cursor_row() == row && video_cursor_col() == col) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "hardware cursor at row " << video_cursor_row() << " col "
                                       << video_cursor_col() << ", window cursor cell at row " << row << " col "
                                       << col;
}

// The machine must be started before screen_init, which sets the video mode and the break vector
// on it. Each test then begins with a blank screen, attribute 0x07 and a window of 80 by 25.
class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    headless_start();
    screen_init();
  }
};

TEST(ScreenInit, SetsDisplayTypeAttributeModeWindowAndBreakVector) {
  for (bool mono : {false, true}) {
    headless_start(mono);
    // The screen, mode, attribute, window and cursor are all set to wrong values first, so the
    // values expected below can only come from screen_init.
    fill_screen('x', 0x1F);
    bios_set_video_mode(7);
    text_attr = 0x4F;
    set_window(10, 20, 3, 4);
    goto_xy(2, 1);
    screen_init();
    EXPECT_EQ(display_type, mono ? 2 : 3);
    EXPECT_EQ(text_attr, 0x07);
    EXPECT_EQ(video_mode(), 3) << "mode 3 whatever the display";
    EXPECT_EQ(headless_row_text(0), std::string(80, ' ')) << "setting the mode clears the screen";
    EXPECT_EQ(headless_attr(24, 79), 0x07);
    EXPECT_EQ(win_left, 0);
    EXPECT_EQ(win_right, 79);
    EXPECT_EQ(win_top, 0);
    EXPECT_EQ(win_bottom, 24);
    EXPECT_EQ(cur_col, 0);
    EXPECT_EQ(cur_row, 0);
    EXPECT_TRUE(cursor_on_window_cell());
    dos_vector_handler on_break = dos_get_vector(0x23);
    ASSERT_NE(on_break, nullptr);
    on_break();  // returns at once: Ctrl-C never ends the program
  }
}

// What the screen looked like to the machine at each change of video state.
struct video_event {
  uint8_t mode;
  int16_t display;
  uint8_t attr;
  bool break_vector_set;
};
// The callback takes no arguments and returns nothing, so what it sees has to be collected in a
// global.
std::vector<video_event> video_events;
// It samples the globals at the moment of the change, which is how the test below can tell the
// order of steps inside screen_init.
void record_video_event() {
  video_events.push_back({video_mode(), display_type, text_attr, dos_get_vector(0x23) != nullptr});
}
const platform_machine recording_machine = {nullptr, record_video_event, nullptr, nullptr};

TEST(ScreenInit, DisplayTypeAndAttributeComeBeforeTheModeAndTheVectorLast) {
  platform_start(&recording_machine);
  platform_set_monochrome(true);
  // Mode 7, display type 3 and attribute 0x4F are all stale on purpose: an event recorded too
  // early would show one of them instead of 3, 2 and 0x07.
  bios_set_video_mode(7);
  display_type = 3;
  text_attr = 0x4F;
  // Setting mode 7 above may itself have been recorded, and front() must be the first change made
  // by screen_init.
  video_events.clear();
  screen_init();
  ASSERT_FALSE(video_events.empty());
  const video_event& first = video_events.front();
  EXPECT_EQ(first.mode, 3) << "the first change is the mode";
  EXPECT_EQ(first.display, 2) << "the display type is read before the mode is set";
  EXPECT_EQ(first.attr, 0x07);
  for (const video_event& e : video_events) EXPECT_FALSE(e.break_vector_set) << "the vector is set last";
  EXPECT_NE(dos_get_vector(0x23), nullptr);
  // Puts the display setting back so that it does not carry over into later tests.
  platform_set_monochrome(false);
}

TEST_F(Screen, HardwareCursorFollowsTheWindowCursorAfterEveryOperation) {
  // The steps share one screen and run in this order. The first sets a window 20 wide and 5 high,
  // which makes column 19 the end of a row and (19, 4) the last cell for the steps after it.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"set_window", [] { set_window(5, 24, 2, 6); }},
      {"goto_xy", [] { goto_xy(7, 3); }},
      {"put_char", [] { put_char('a'); }},
      {"put_char at the row's end", [] { goto_xy(19, 0); put_char('b'); }},
      {"put_char line feed", [] { put_char('\n'); }},
      {"put_char carriage return", [] { put_char('\r'); }},
      {"put_char in the full window", [] { goto_xy(19, 4); put_char('c'); }},
      {"put_char_stay", [] { goto_xy(3, 1); put_char_stay('d'); }},
      {"print_text", [] { print_text("hello", -1); }},
      {"print_text overflowing", [] { print_text(std::string(200, 'e').c_str(), -1); }},
      {"print_centred", [] { print_centred("mid", 2); }},
      {"clear_to_eol", [] { goto_xy(4, 2); clear_to_eol(); }},
      {"clear_window", [] { goto_xy(4, 2); clear_window(); }},
      {"save and restore", [] { goto_xy(6, 1); save_window(); save_cursor(); set_window(0, 79, 0, 23); restore_window(); }},
      {"set_cursor_shape", [] { goto_xy(2, 2); set_cursor_shape(0x0F00); }},
  };
  for (const auto& [name, step] : steps) {
    step();
    EXPECT_TRUE(cursor_on_window_cell()) << name;
  }
}

TEST_F(Screen, CharacterOnTheLastColumnOfARowMovesToTheNextRow) {
  // The window is 10 wide, so its column 9 is screen column 19. The return value 0 means there is
  // still room.
  set_window(10, 19, 5, 7);
  text_attr = 0x1F;
  goto_xy(9, 0);
  EXPECT_EQ(put_char('a'), 0);
  EXPECT_EQ(headless_char(5, 19), 'a');
  EXPECT_EQ(headless_attr(5, 19), 0x1F);
  EXPECT_EQ(cur_col, 0);
  EXPECT_EQ(cur_row, 1);
}

TEST_F(Screen, LastCellOfTheWindowIsOverwrittenAndReportsFull) {
  set_window(10, 19, 5, 7);
  goto_xy(9, 2);
  // The return value 1 reports a full window. The cursor stays on the last cell instead of moving
  // on, so the next character replaces this one.
  EXPECT_EQ(put_char('a'), 1);
  EXPECT_EQ(cur_col, 9);
  EXPECT_EQ(cur_row, 2);
  EXPECT_EQ(put_char('b'), 1);
  EXPECT_EQ(headless_char(7, 19), 'b');
  EXPECT_EQ(headless_char(7, 20), ' ') << "nothing beyond the window";
  EXPECT_EQ(headless_char(8, 10), ' ') << "no wrap below the window";
}

TEST_F(Screen, LineBreaksBlankTheRestOfTheRow) {
  fill_screen('.', 0x05);
  set_window(10, 19, 5, 7);
  text_attr = 0x0B;
  // Line feed and carriage return must act alike: both blank window columns 3 to 9 in the current
  // attribute and go to the start of the next row.
  for (uint8_t brk : {uint8_t{'\n'}, uint8_t{'\r'}}) {
    goto_xy(3, 0);
    EXPECT_EQ(put_char(brk), 0);
    EXPECT_EQ(cells_text(5, 10, 10), "...       ");
    EXPECT_EQ(headless_attr(5, 13), 0x0B);
    EXPECT_EQ(headless_char(5, 20), '.') << "the blank stops at the window's edge";
    EXPECT_EQ(cur_col, 0);
    EXPECT_EQ(cur_row, 1);
    // Brings the dots back for the next break character, and after the loop for the last-row
    // check.
    fill_screen('.', 0x05);
  }
  // On the last row: the rest is blanked, the cursor stays where the break
  // came and the window is full.
  goto_xy(3, 2);
  EXPECT_EQ(put_char('\r'), 1);
  EXPECT_EQ(cells_text(7, 10, 10), "...       ");
  EXPECT_EQ(cur_col, 3);
  EXPECT_EQ(cur_row, 2);
  EXPECT_EQ(put_char('x'), 0) << "a separate put_char writes where the break came";
  EXPECT_EQ(cells_text(7, 10, 10), "...x      ");
}

TEST_F(Screen, ControlCodesOtherThanLineBreaksAreDrawnAsGlyphs) {
  set_window(0, 79, 0, 23);
  // Backspace and tab are in the string too, and each takes one cell like the others, so seven
  // codes leave the cursor at column 7.
  print_text("\x01\x03\x07\x08\x09\x1b\x7f", -1);
  EXPECT_EQ(cells_text(0, 0, 7), "\x01\x03\x07\x08\x09\x1b\x7f");
  EXPECT_EQ(cur_col, 7);
  EXPECT_EQ(speaker_rings(), 0) << "code 7 is a glyph, not the bell";
}

TEST_F(Screen, OverlongTextEndsInTheBottomRightCellAndNothingOutsideChanges) {
  fill_screen('.', 0x05);
  std::vector<video_cell> before = screen_cells();
  set_window(10, 14, 3, 4);  // 5 by 2
  text_attr = 0x1E;
  print_text("ABCDEFGHIJKLM", -1);
  EXPECT_EQ(cells_text(3, 10, 5), "ABCDE") << "the window does not scroll";
  EXPECT_EQ(cells_text(4, 10, 5), "FGHIM");
  EXPECT_EQ(cur_col, 4);
  EXPECT_EQ(cur_row, 1);
  std::vector<video_cell> after = screen_cells();
  for (int r = 0; r < video_rows; ++r)
    for (int c = 0; c < video_cols; ++c)
      if (r < 3 || r > 4 || c < 10 || c > 14) {
        // Both copies use the row-by-row index, with 80 cells to a row.
        ASSERT_TRUE(same_cell(before[r * 80 + c], after[r * 80 + c])) << "row " << r << " col " << c;
      }
}

TEST_F(Screen, BreakOnTheLastRowSendsTheRestOfTheTextToTheBottomRightCell) {
  set_window(0, 4, 3, 3);
  // A and B take columns 0 and 1, and the break blanks columns 2 to 4 and reports the window full.
  // From then on print_text writes to the last cell, C and then D, and not at column 2 where the
  // break came.
  print_text("AB\rCD", -1);
  EXPECT_EQ(cells_text(3, 0, 6), "AB  D ");
  EXPECT_EQ(cur_col, 4);
  EXPECT_EQ(cur_row, 0);
}

// A count of -1 sets no limit, 0 prints nothing, and a count beyond the text's length still ends
// at the zero byte.
TEST_F(Screen, PrintTextCountLimitsAndStopsAtTheZeroByte) {
  const struct {
    const char* text;
    int count;
    const char* shown;
    int16_t col;  // the cursor afterwards
  } cases[] = {
      {"abc", 10, "abc   ", 3}, {"abcdef", 2, "ab    ", 2}, {"abc", 0, "      ", 0},
      {"abcdef", -1, "abcdef", 6}, {"", -1, "      ", 0},
  };
  for (const auto& c : cases) {
    set_window(0, 79, 0, 23);
    clear_window();
    print_text(c.text, c.count);
    EXPECT_EQ(cells_text(0, 0, 6), c.shown) << c.text << " " << c.count;
    EXPECT_EQ(cur_col, c.col) << c.text << " " << c.count;
  }
}

TEST_F(Screen, PrintCentredColumn) {
  static const std::string full(80, 'w');
  const char* full_row = full.c_str();
  const struct {
    int16_t left, right;
    const char* text;
    int column;  // screen column of the first character
  } cases[] = {
      {0, 79, "CHECKING SPELLING", 31},  // odd length: (80 - 17) / 2 truncated
      {0, 79, "AB", 39},
      {0, 79, "", 40},
      {20, 29, "abc", 23},
      {0, 79, full_row, 0},
  };
  // The row is relative to the window: top 2 plus row 3 is screen row 5. The column is the left
  // edge plus half the spare width, so "abc" in columns 20 to 29 starts at 20 + (10 - 3) / 2 = 23.
  for (const auto& c : cases) {
    set_window(c.left, c.right, 2, 10);
    clear_window();
    print_centred(c.text, 3);
    size_t length = std::strlen(c.text);
    // An empty text has no first character to look for; only its cursor is checked.
    if (length > 0) {
      EXPECT_EQ(headless_char(5, c.column), static_cast<uint8_t>(c.text[0])) << c.text;
      if (c.column > 0) {
        EXPECT_EQ(headless_char(5, c.column - 1), ' ') << c.text;
      }
    }
    EXPECT_TRUE(cursor_on_window_cell());
  }
}

// A text wider than a window at the screen's left edge gets a negative
// column: its first characters fall off the screen and are dropped, the rest
// is written from column 0, and nothing lands on another row.
TEST_F(Screen, PrintCentredWiderThanTheWindowDropsWhatFallsOffTheScreen) {
  fill_screen('.', 0x05);
  set_window(0, 9, 4, 5);  // 10 wide
  print_centred("CHECKING SPELLING", 0);  // column (10 - 17) / 2 = -3
  // C, H and E would land in columns -3 to -1 and are lost. The next ten characters fill columns 0
  // to 9, the dot in column 10 is outside the window, and the last four wrap to the window's
  // second row.
  EXPECT_EQ(cells_text(4, 0, 11), "CKING SPEL.");
  EXPECT_EQ(cells_text(5, 0, 11), "LING......." );
  EXPECT_EQ(headless_row_text(3), std::string(80, '.'));
  EXPECT_EQ(cells_text(4, 70, 10), std::string(10, '.')) << "nothing wraps to the end of the row above";
  EXPECT_TRUE(cursor_on_window_cell());
}

TEST_F(Screen, ClearWindowOnOneRowBlanksThatRowOnly) {
  fill_screen('x', 0x05);
  set_window(5, 14, 7, 7);
  text_attr = 0x1F;
  goto_xy(4, 0);
  clear_window();
  // The slice starts one cell left of the window and ends one cell right of it, so both neighbours
  // must survive around the ten blanks.
  EXPECT_EQ(cells_text(7, 4, 12), "x          x");
  EXPECT_EQ(headless_attr(7, 5), 0x1F);
  EXPECT_EQ(headless_attr(7, 14), 0x1F);
  EXPECT_EQ(headless_row_text(6), std::string(80, 'x'));
  EXPECT_EQ(headless_row_text(8), std::string(80, 'x'));
  EXPECT_EQ(cur_col, 0);
  EXPECT_EQ(cur_row, 0);
}

TEST_F(Screen, ClearWindowBlanksEveryRowOfTheWindow) {
  fill_screen('x', 0x05);
  set_window(1, 3, 1, 3);
  clear_window();
  // Rows 0 and 4 lie just outside the window and must keep every x, as must columns 0 and 4 beside
  // it.
  for (int r = 0; r <= 4; ++r) EXPECT_EQ(cells_text(r, 0, 5), r >= 1 && r <= 3 ? "x   x" : "xxxxx") << r;
}

TEST_F(Screen, ClearToEndOfLineBlanksToTheRightEdgeAndKeepsTheCursor) {
  fill_screen('x', 0x05);
  set_window(10, 19, 2, 3);
  text_attr = 0x0E;
  goto_xy(6, 1);
  clear_to_eol();
  // Window column 6 is screen column 16, so columns 16 to 19 are blanked, while 9 to 15 on the
  // left and 20 on the right stay.
  EXPECT_EQ(cells_text(3, 9, 12), "xxxxxxx    x");
  EXPECT_EQ(headless_attr(3, 16), 0x0E);
  EXPECT_EQ(cur_col, 6);
  EXPECT_EQ(cur_row, 1);
  EXPECT_TRUE(cursor_on_window_cell());
  // A cursor beyond the right edge blanks nothing.
  goto_xy(12, 0);
  // Column 12 in a window 10 wide leaves a width of -2, which must not be taken as a count of
  // cells to blank.
  clear_to_eol();
  EXPECT_EQ(headless_row_text(2), std::string(80, 'x'));
}

TEST_F(Screen, RestoreWindowReturnsToTheLastSavedWindowAndCursor) {
  set_window(10, 40, 5, 12);
  goto_xy(3, 2);
  save_window();
  save_cursor();
  set_window(20, 30, 1, 2);
  goto_xy(4, 4);
  save_window();  // saving again overwrites: there is no stack
  set_window(0, 79, 0, 23);
  // Window and cursor are saved separately. The window comes from the second save_window, the
  // cursor from the only save_cursor, so (4, 4) is forgotten. The cursor is not fitted to the
  // window: row 2 is below a window of two rows and is restored all the same.
  restore_window();
  EXPECT_EQ(win_left, 20);
  EXPECT_EQ(win_right, 30);
  EXPECT_EQ(win_top, 1);
  EXPECT_EQ(win_bottom, 2);
  EXPECT_EQ(cur_col, 3);
  EXPECT_EQ(cur_row, 2);
  EXPECT_TRUE(cursor_on_window_cell());
}

TEST_F(Screen, PutCharStayReturnsToItsCell) {
  set_window(10, 19, 5, 6);
  // The three cells are an ordinary one, the end of a row, where put_char would go to the next
  // row, and the last cell, where it would report the window full.
  for (auto [col, row] : {std::pair{2, 0}, std::pair{9, 0}, std::pair{9, 1}}) {
    goto_xy(static_cast<int16_t>(col), static_cast<int16_t>(row));
    put_char_stay('q');
    EXPECT_EQ(headless_char(5 + row, 10 + col), 'q');
    EXPECT_EQ(cur_col, col);
    EXPECT_EQ(cur_row, row);
    EXPECT_TRUE(cursor_on_window_cell());
  }
}

TEST_F(Screen, CursorShapeGoesToTheBios) {
  for (uint16_t shape : {uint16_t{0x0F00}, uint16_t{0x0607}, uint16_t{0x0C0D}}) {
    set_cursor_shape(shape);
    EXPECT_EQ(video_cursor_shape(), shape);
  }
}

TEST(IntToText, DecimalTexts) {
  const std::pair<int16_t, const char*> cases[] = {
      {0, "0"}, {-5, "-5"}, {7, "7"}, {10, "10"}, {-10, "-10"}, {32767, "32767"}, {-32767, "-32767"},
      // No caller passes it; it still gets its own text within the field.
      {-32768, "-32768"},
  };
  // -32768 is the edge case because its positive counterpart does not fit in an int16_t.
  for (auto [n, text] : cases) EXPECT_STREQ(int_to_text(n), text) << n;
}

TEST(IntToText, EachCallOverwritesTheSharedField) {
  const char* first = int_to_text(-32767);
  const char* second = int_to_text(42);
  // Both calls return the same address, so a caller must use or copy a text before converting
  // another number. The shorter "42" must also end with its own zero byte, or the tail of "-32767"
  // would show.
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "42");
}

}  // namespace
