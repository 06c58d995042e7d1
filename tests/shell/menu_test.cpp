// The main menu's keys and marking.
#include "headless.h"
#include "platform.h"
#include "screen.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Item order fixes the expected results: the letters of "CQ" passed beside this list pair with it
// by position, so C gives 0 and Q gives 1.
const char* const items[] = {"CHECK SPELLING", "QUIT", ""};

// The result and the marking are checked apart because a letter chooses without moving the mark:
// Down then 'c' returns 0 while row 12 stays marked.
struct menu_case {
  const char* what;
  std::vector<int> keys;
  int16_t result;
  int marked_row;  // screen row of the marked item when the menu returned
};

TEST(main_menu, keys_choose_items) {
  const menu_case cases[] = {
      {"Enter on the first item", {key_enter}, 0, 10},
      {"Down", {key_down, key_enter}, 1, 12},
      {"Up wraps to the last", {key_up, key_enter}, 1, 12},
      {"Down wraps to the first", {key_down, key_down, key_enter}, 0, 10},
      {"Up twice", {key_up, key_up, key_enter}, 0, 10},
      {"q at once, marking unmoved", {'q'}, 1, 10},
      {"Q", {'Q'}, 1, 10},
      {"c after Down", {key_down, 'c'}, 0, 12},
      {"C", {'C'}, 0, 10},
      {"Esc", {key_esc}, 27, 10},
      {"F2", {key_down, key_f2}, 27, 12},
      {"other keys do nothing", {key_f1, key_f3, key_left, key_right, key_pgdn, 'x', 'z', '1', key_enter}, 0, 10},
  };
  for (const menu_case& c : cases) {
    SCOPED_TRACE(c.what);
    headless_start();
    screen_init();
    set_window(0, full_right, 10, 13);
    text_attr = attr_cyan;
    // The whole script is queued before the call, since main_menu takes its keys while it runs.
    for (int k : c.keys) headless_push_key(k);
    EXPECT_EQ(main_menu(items, "CQ"), c.result);
    // Catches a menu that returns too soon: had 'x' ended the "other keys" case, '1', 'z' and
    // Enter would remain, though result 0 and row 10 could still match.
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_EQ(headless_row_text(10).substr(30, 14), "CHECK SPELLING");
    EXPECT_EQ(headless_row_text(12).substr(30, 4), "QUIT");
    int other_row = c.marked_row == 10 ? 12 : 10;
    EXPECT_EQ(headless_attr(c.marked_row, 30), attr_red_mark);
    EXPECT_EQ(headless_attr(other_row, 30), attr_cyan);
    // The marking colour must not leak into text written after the menu.
    EXPECT_EQ(text_attr, attr_cyan);
  }
}

TEST(main_menu, monochrome_marking) {
  headless_start(true);
  screen_init();
  set_window(0, full_right, 10, 13);
  text_attr = attr_cyan;
  headless_push_keys({key_down, key_enter});
  EXPECT_EQ(main_menu(items, "CQ"), 1);
  EXPECT_EQ(headless_attr(12, 30), attr_mono_mark);
  EXPECT_EQ(headless_attr(10, 30), attr_cyan);
}

}  // namespace
