// The correction loop on the headless machine: the screen it draws, what
// each command key does to the text, the entries and the changed flag.
#include "correct_fixture.h"

#include <cstring>

namespace {

// Adds nothing to the fixture; it gives these tests a suite of their own.
class correct_loop_test : public correct_test {};

TEST_F(correct_loop_test, correction_screen_marks_the_word_and_offers_it_in_the_field) {
  set_text("The cat sat on teh mat.");
  check();
  run({snap, key_f4});

  const screen_image& s = snapshots().at(0);
  EXPECT_EQ(row_text(s, 0), "F1: HELP  F2: MENU   F3: LOOK-UP  F4: OK  F5: OK ALL  F6: OK ALL & ADD TO DICT.");
  EXPECT_EQ(s.attr(0, 0), attr_yellow);
  EXPECT_EQ(s.row(1), std::string(80, '='));
  EXPECT_EQ(s.row(20), std::string(80, '='));
  EXPECT_EQ(s.attr(1, 0), attr_grey);
  EXPECT_EQ(row_text(s, 2), "The cat sat on teh mat.");
  EXPECT_EQ(s.attr(2, 14), attr_grey);
  // The view begins on screen row 2 and the word stands at offset 15 of the first line, hence
  // columns 15 to 17. The grey cells on either side show that the mark covers the word and no
  // more.
  for (int c = 15; c < 18; ++c) EXPECT_EQ(s.attr(2, c), 0x9F) << c;
  EXPECT_EQ(s.attr(2, 18), attr_grey);
  EXPECT_EQ(row_text(s, 22), "teh");
  EXPECT_EQ(s.attr(22, 0), attr_red_mark);
  EXPECT_EQ(s.attr(22, 1), attr_cyan);

  // After the last entry the view is drawn again with nothing marked, and
  // the loop returns without waiting for a key.
  screen_image after = screen();
  EXPECT_EQ(after.attr(2, 15), attr_grey);
}

TEST_F(correct_loop_test, ok_with_the_word_unchanged_leaves_text_and_flag) {
  set_text("The cat sat on teh mat.");
  check();
  run({key_f4});
  EXPECT_EQ(text(), "The cat sat on teh mat.");
  EXPECT_FALSE(seg_changed);
  // A null cur_entry shows that the loop went past the last entry and did not stop at one.
  EXPECT_EQ(cur_entry, nullptr);
}

TEST_F(correct_loop_test, ok_with_an_edited_word_replaces_it) {
  set_text("The cat sat on teh mat.");
  check();
  // Three letters typed over three: the length stays the same and nothing in the text has to move.
  run({'t', 'h', 'e', key_f4});
  EXPECT_EQ(text(), "The cat sat on the mat.");
  EXPECT_TRUE(seg_changed);
}

TEST_F(correct_loop_test, ok_with_an_empty_field_removes_the_word) {
  set_text("The cat sat on teh mat.");
  check();
  run({key_del, key_del, key_del, key_f4});
  // Only the word goes; the blanks on both sides of it stay, so two are left together.
  EXPECT_EQ(text(), "The cat sat on  mat.");
  EXPECT_TRUE(seg_changed);
  // The text is three bytes shorter. Those three and the one that followed the old text must all
  // be zero.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(text_end[1 + i], '\0');
}

TEST_F(correct_loop_test, a_lot_shifts_the_later_entries) {
  set_text("We like alot of cats and alot of dogs.");
  check();
  ASSERT_EQ(entry_offsets(), (std::vector<int>{8, 25}));
  // Right passes the a, and the inserted blank makes "a lot". F4 stores it, the text grows by one,
  // and the second entry has to move from 25 to 26 to keep pointing at its word.
  run({key_right, key_ins, snap, ' ', key_f4, snap, key_f4});

  EXPECT_EQ(row_text(snapshots().at(0), 23).substr(74), "INS");
  EXPECT_EQ(snapshots().at(0).attr(23, 74), attr_cyan);
  const screen_image& second = snapshots().at(1);
  EXPECT_EQ(row_text(second, 2), "We like a lot of cats and alot of dogs.");
  EXPECT_EQ(row_text(second, 22), "alot");
  EXPECT_EQ(second.attr(2, 26), 0x9F);
  // Column 25, where the second word began before the shift, now holds the blank in front of it.
  EXPECT_EQ(second.attr(2, 25), attr_grey);
  EXPECT_EQ(row_text(second, 23), "");  // the indicator went with the call
  EXPECT_EQ(text(), "We like a lot of cats and alot of dogs.");
  EXPECT_EQ(entry_offsets(), (std::vector<int>{8, 26}));
}

TEST_F(correct_loop_test, f2_and_esc_leave_the_document_at_once) {
  for (int key : {static_cast<int>(key_f2), static_cast<int>(key_esc)}) {
    set_text("teh cat teh dog");
    check();
    // The round before has set the flag, so without this the check below would prove nothing.
    menu_request = false;
    run({'x', key});
    EXPECT_TRUE(menu_request);
    EXPECT_EQ(text(), "teh cat teh dog");
    EXPECT_FALSE(seg_changed);
    // Both entries are still there and unmoved, and the x typed into the field never reached the
    // text.
    EXPECT_EQ(entry_offsets(), (std::vector<int>{0, 8}));
  }
}

TEST_F(correct_loop_test, help_and_back_keep_the_field_edits) {
  ASSERT_TRUE(write_file(disk.file("help.txt"), "Help line one\r\nline two\r\n@not shown"));
  set_text("The cat sat on teh mat.");
  check();
  // The first snapshot is taken while the help page waits for a key, the second when the editor
  // has the field back.
  run({key_right, 'x', key_f1, snap, 'z', snap, key_f4});

  const screen_image& help = snapshots().at(0);
  EXPECT_EQ(row_text(help, 0), "Help line one");
  EXPECT_EQ(row_text(help, 1), "line two");
  EXPECT_EQ(row_text(help, 2), "");
  const screen_image& back = snapshots().at(1);
  EXPECT_EQ(row_text(back, 0).substr(0, 8), "F1: HELP");
  EXPECT_EQ(row_text(back, 2), "The cat sat on teh mat.");
  EXPECT_EQ(row_text(back, 22), "txh");  // the key that closed help was not typed
  EXPECT_EQ(text(), "The cat sat on txh mat.");
}

TEST_F(correct_loop_test, a_word_longer_than_the_field_is_cut_to_thirty_characters) {
  std::string longword = "abcdefghijklmnopqrstuvwxyzabcdefgh";  // 34 letters
  set_text("The " + longword + " end");
  // Set by hand, so the test does not depend on what the engine makes of a word of 34 letters.
  set_entries({4});
  run({snap, key_f4});
  EXPECT_EQ(row_text(snapshots().at(0), 22), longword.substr(0, 30));
  // Accepting what the field shows leaves the text alone: the characters
  // beyond the field are not cut off.
  EXPECT_EQ(text(), "The " + longword + " end");
  EXPECT_FALSE(seg_changed);
}

// The current word moves up to the view's third row once it would start on
// view row 15 or lower.
TEST_F(correct_loop_test, view_scrolls_when_the_next_word_reaches_row_fifteen) {
  struct expectation {
    int line;        // line of the second misspelling
    int shown_row;   // screen row where it is then shown
  };
  for (expectation e : {expectation{14, 16}, expectation{15, 4}, expectation{17, 4}}) {
    std::string t;
    for (int i = 0; i < 30; ++i) t += std::string("the dog ") + (i == 0 || i == e.line ? "xyzzy" : "cat") + "\r\n";
    set_text(t);
    check();
    ASSERT_EQ(entry_offsets().size(), 2u);
    // Snapshots of earlier rounds stay in the list, so this round's begin at the present size.
    size_t before = snapshots().size();
    run({key_f4, snap, key_f4});
    const screen_image& s = snapshots().at(before);
    EXPECT_EQ(row_text(s, e.shown_row), "the dog xyzzy") << e.line;
    EXPECT_EQ(s.attr(e.shown_row, 8), 0x9F) << e.line;
  }
}

TEST_F(correct_loop_test, no_misspellings_screen_names_segment_and_document) {
  struct expectation {
    int16_t files;
    uint16_t last;
    int16_t number;
    const char* text;
  };
  // The segment is named when there is more than one file or when last_load is not 0.
  // segment_number counts from 0, so 2 is shown as 3.
  for (expectation e : {expectation{1, 0, 0, "No misspellings for essay."},
                        expectation{2, 0, 2, "No misspellings for segment 3 of essay."},
                        expectation{1, 1, 0, "No misspellings for segment 1 of essay."}}) {
    seg_file_count = e.files;
    last_load = e.last;
    segment_number = e.number;
    set_text("The cat sat on the mat.");
    check();
    // An empty list is what brings up this screen instead of the correction screen.
    ASSERT_EQ(head, nullptr);
    int rings = speaker_rings();
    size_t before = snapshots().size();
    // x, F4 and Esc are read and ignored without a beep, and Esc does not ask for the menu here;
    // only ENTER ends the wait.
    run({snap, 'x', key_f4, key_esc, key_enter});
    const screen_image& s = snapshots().at(before);
    EXPECT_EQ(row_text(s, 12), e.text);
    EXPECT_EQ(s.attr(12, 0), attr_cyan);
    EXPECT_EQ(row_text(s, 22), "Press ENTER to continue.");
    for (int r : {0, 2, 11, 13, 21, 23}) EXPECT_EQ(row_text(s, r), "") << r;
    EXPECT_EQ(speaker_rings(), rings);
    EXPECT_FALSE(menu_request);
  }
}

}  // namespace
