// LOOK-UP: the check of the field, the suggestion area and its keys, and
// what comes back into the field.
#include "correct_fixture.h"

#include <cstring>

namespace {

// The tests take their expected words from the engine itself, so they fix how suggestions are
// shown and chosen, not which words the engine finds or in what order.
class correct_picker_test : public correct_test {
 protected:
  // What the engine suggests for word, as the picker asks for it.
  std::vector<std::string> engine_suggestions(const char* word) {
    char copy[edit_field_size] = {};
    std::strncpy(copy, word, edit_max_chars);
    size_t n = std::strlen(copy);
    // Only the first 16 characters are asked about. The engine gets the first and the last
    // character of the range, so the end is copy + n - 1, and the last argument limits the answer
    // to 20 words.
    if (n > 16) n = 16;
    list_node* list = spell_cmd(SPELL_SUGGEST, copy, copy + n - 1, 20);
    std::vector<std::string> out;
    for (list_node* s = list; s != nullptr; s = s->link) out.emplace_back(s->value);
    // The words have been copied into out, so the engine's list can go.
    free_list_texts(list);
    return out;
  }
};

TEST_F(correct_picker_test, enter_takes_the_marked_suggestion) {
  std::vector<std::string> expected = engine_suggestions("wrod");
  // Right has to have a second suggestion to move to.
  ASSERT_GE(expected.size(), 2u);
  set_text("A wrod is it.");
  check();
  // The snapshots show the first word marked, the second marked, and the field after ENTER has put
  // the second one into it. The text changes only with the final F4.
  run({key_f3, snap, key_right, snap, key_enter, snap, key_f4});

  const screen_image& first = snapshots().at(0);
  EXPECT_EQ(row_text(first, 0), "Use CURSOR keys, then ENTER to select.  F7 to leave word as is.");
  EXPECT_EQ(first.attr(0, 0), attr_yellow);
  EXPECT_TRUE(first.has(21, 10, expected[0] + " " + expected[1])) << first.row(21);
  EXPECT_EQ(first.attr(21, 10), attr_red_mark);
  // Suggestions stand one blank apart, so the second begins one column after the end of the first.
  EXPECT_EQ(first.attr(21, 10 + static_cast<int>(expected[0].size()) + 1), attr_cyan);

  const screen_image& second = snapshots().at(1);
  EXPECT_EQ(second.attr(21, 10), attr_cyan);
  EXPECT_EQ(second.attr(21, 10 + static_cast<int>(expected[0].size()) + 1), attr_red_mark);

  const screen_image& back = snapshots().at(2);
  EXPECT_EQ(row_text(back, 22), expected[1]);
  EXPECT_EQ(row_text(back, 21), "");
  EXPECT_EQ(row_text(back, 0).substr(0, 8), "F1: HELP");
  EXPECT_EQ(text(), "A " + expected[1] + " is it.");
}

TEST_F(correct_picker_test, f7_and_esc_keep_the_field_and_the_text_waits_for_ok) {
  for (int key : {static_cast<int>(key_f7), static_cast<int>(key_esc)}) {
    set_text("A wrod is it.");
    check();
    size_t before = snapshots().size();
    // The x makes the field "wxod", and that is what F3 looks up. Leaving the area must bring back
    // this edited word, not the one in the text.
    run({key_right, 'x', key_f3, key_right, key, snap, key_f2});
    EXPECT_EQ(row_text(snapshots().at(before), 22), "wxod");
    EXPECT_EQ(text(), "A wrod is it.");  // nothing changes before F4, F5 or F6
    // F2 leaves with the first entry still current.
    EXPECT_EQ(cur_entry, head);
    menu_request = false;
  }
}

TEST_F(correct_picker_test, arrows_wrap_and_other_keys_do_nothing) {
  std::vector<std::string> expected = engine_suggestions("wrod");
  ASSERT_GE(expected.size(), 2u);
  int last_col = 10;
  // Adds up the width of each word but the last, plus a blank, to find the column where the last
  // one starts.
  for (size_t i = 0; i + 1 < expected.size(); ++i) last_col += static_cast<int>(expected[i].size()) + 1;
  // The test looks for the last word on row 21, so the whole list must fit there.
  ASSERT_LT(last_col + static_cast<int>(expected.back().size()), 79) << "all on the first row";
  set_text("A wrod is it.");
  check();
  int rings = speaker_rings();
  // Left from the first word goes round to the last, and Right from there back to the first. Up,
  // Down, x and F4 then change nothing and do not beep; F7 leaves the area, and only the second F4
  // is the loop's OK.
  run({key_f3, key_left, snap, key_right, snap, key_up, key_down, 'x', key_f4, snap, key_f7, key_f4});
  EXPECT_EQ(snapshots().at(0).attr(21, last_col), attr_red_mark);
  EXPECT_EQ(snapshots().at(0).attr(21, 10), attr_cyan);
  EXPECT_EQ(snapshots().at(1).attr(21, 10), attr_red_mark);
  EXPECT_EQ(snapshots().at(2).attr(21, 10), attr_red_mark);
  EXPECT_EQ(speaker_rings(), rings);
  EXPECT_EQ(text(), "A wrod is it.");
}

TEST_F(correct_picker_test, a_correct_or_empty_field_is_reported_spelled_correctly) {
  struct row {
    std::vector<int> keys;  // typed into the field "wrod" before F3
    const char* field;
  };
  // In the third row the blank replaces the w. A field that begins with a blank is reported like
  // an empty one, although "rod" is in neither word list.
  for (const row& r : {row{{'w', 'o', 'r', 'd'}, "word"}, row{{key_del, key_del, key_del, key_del}, ""},
                       row{{' '}, " rod"}}) {
    set_text("A wrod is it.");
    check();
    size_t before = snapshots().size();
    for (int k : r.keys) headless_push_key(k);
    // The keys pushed before are read first, and the check in run covers them as well.
    run({key_f3, snap, key_f2});
    const screen_image& s = snapshots().at(before);
    EXPECT_EQ(row_text(s, 23), "Word is spelled correctly.") << r.field;
    EXPECT_EQ(s.attr(23, 0), attr_yellow);
    // No suggestion area is opened in this case.
    EXPECT_EQ(row_text(s, 21), "") << r.field;
    EXPECT_EQ(row_text(s, 22), r.field);
    EXPECT_EQ(row_text(s, 0).substr(0, 8), "F1: HELP");
    EXPECT_EQ(row_text(screen(), 23), "");  // cleared after the next key
    menu_request = false;
  }
}

// A look-up whose dictionary cannot be read asks for the program disk and
// looks up again: it never says the word is spelled correctly.
std::string damaged_file, whole_file;
// Outside the class for the same reason as the fixture's own list: the hook has no object to
// reach.
std::vector<std::string> hooked_screens;
// Records the screen first, while the request for the disk is still showing, and then restores the
// file so that the next try can read it.
void put_the_disk_back() {
  hooked_screens.push_back(headless_screen_text());
  write_file(damaged_file, whole_file);
}

TEST_F(correct_picker_test, an_unreadable_dictionary_asks_for_the_program_disk) {
  // Asked for while the dictionary is still whole, as the engine needs the file for this too.
  std::vector<std::string> expected = engine_suggestions("wrod");
  ASSERT_FALSE(expected.empty());
  set_text("A wrod is it.");
  check();
  damaged_file = disk.file("MAINDICT.HUF");
  whole_file = read_file(damaged_file);
  // The file stays in place but keeps only its first three bytes.
  write_file(damaged_file, whole_file.substr(0, 3));
  hooked_screens.clear();
  // Replaces the fixture's hook, so snapshots() gains nothing in this test; the next load_engine
  // sets the usual one again.
  headless_set_snapshot(put_the_disk_back);
  // The first snapshot key restores the file, and ENTER answers the request. The second one
  // records the suggestions and writes the same contents again.
  run({key_f3, snap, key_enter, snap, key_f7, key_f2});
  ASSERT_EQ(hooked_screens.size(), 2u);
  EXPECT_NE(hooked_screens[0].find("Insert Orthova disk"), std::string::npos) << hooked_screens[0];
  EXPECT_EQ(hooked_screens[0].find("Word is spelled correctly."), std::string::npos);
  // With the disk back, the look-up runs: the suggestions are offered.
  EXPECT_NE(hooked_screens[1].find(expected[0]), std::string::npos) << hooked_screens[1];
  EXPECT_EQ(hooked_screens[1].find("Word is spelled correctly."), std::string::npos) << hooked_screens[1];
}

TEST_F(correct_picker_test, only_sixteen_characters_are_looked_up_and_f7_gives_back_all) {
  set_text("A characterizationxxxx is it.");
  check();
  ASSERT_EQ(entry_offsets(), (std::vector<int>{2}));
  // The first 16 of the 20 characters are exactly "characterization", a word of the main list, so
  // the look-up accepts it although the check listed the whole word as misspelled.
  run({key_f3, snap, key_f2});
  EXPECT_EQ(row_text(snapshots().at(0), 23), "Word is spelled correctly.");
  EXPECT_EQ(row_text(snapshots().at(0), 22), "characterizationxxxx");

  // Misspelled in its first 16: the suggestions are for those 16, the area
  // starts after all 20, and F7 gives back all 20.
  set_text("A characterizatoinxxxx is it.");
  check();
  menu_request = false;
  size_t before = snapshots().size();
  // The first look-up is left with F7; the second is ended with ENTER, which replaces the whole
  // field, so the four x's go too.
  run({key_f3, snap, key_f7, snap, key_f3, key_enter, snap, key_f2});
  // The word is 20 characters long, and 20 + 2 gives column 22.
  EXPECT_TRUE(snapshots().at(before).has(21, 22, "characterization")) << snapshots().at(before).row(21);
  EXPECT_EQ(snapshots().at(before).attr(21, 22), attr_red_mark);
  EXPECT_EQ(row_text(snapshots().at(before + 1), 22), "characterizatoinxxxx");
  EXPECT_EQ(row_text(snapshots().at(before + 2), 22), "characterization");
}

TEST_F(correct_picker_test, the_area_starts_two_columns_after_the_word_but_not_before_ten) {
  struct row {
    const char* word;
    int col;
  };
  // "dependancies" has 12 letters, and 12 + 2 is 14. "wrodl" would give 5 + 2, or 7, so the lower
  // limit of 10 applies.
  for (const row& r : {row{"dependancies", 14}, row{"wrodl", 10}}) {
    std::vector<std::string> expected = engine_suggestions(r.word);
    ASSERT_FALSE(expected.empty()) << r.word;
    set_text(std::string("A ") + r.word + " is it.");
    check();
    size_t before = snapshots().size();
    run({key_f3, snap, key_f7, key_f2});
    const screen_image& s = snapshots().at(before);
    EXPECT_TRUE(s.has(21, r.col, expected[0])) << s.row(21);
    EXPECT_EQ(s.attr(21, r.col), attr_red_mark);
    EXPECT_EQ(s.ch(21, r.col - 1), ' ');
    menu_request = false;
  }
}

// Fifteen-letter suggestions in an area from column 17: three to a row,
// three rows, and the rest can be neither seen nor reached.
TEST_F(correct_picker_test, suggestions_fill_three_rows_and_the_rest_stay_out_of_reach) {
  for (char c = 'a'; c <= 'y'; ++c) extra_words.push_back("q" + std::string(14, c));
  // SetUp has already written the dictionaries without these words, so they are written and loaded
  // once more.
  load_engine();
  std::vector<std::string> expected = engine_suggestions("qzzzzzzzzzzzzzz");
  // 25 words were added, and the engine stops at the limit of 20.
  ASSERT_EQ(expected.size(), 20u);
  set_text("A qzzzzzzzzzzzzzz is it.");
  check();
  std::vector<int> keys = {key_f3, snap};
  // Eight Rights lead from the first word to the ninth, the last one shown. One more goes round to
  // the first, and Left from there returns to the ninth, which ENTER takes.
  for (int i = 0; i < 8; ++i) keys.push_back(key_right);
  keys.push_back(snap);
  keys.push_back(key_right);
  keys.push_back(snap);
  keys.push_back(key_left);
  keys.push_back(key_enter);
  keys.push_back(snap);
  keys.push_back(key_f2);
  for (int k : keys) headless_push_key(k);
  // The script was built in a vector, which run does not accept, so the keys are pushed beforehand
  // and the list here is empty.
  run({});

  const screen_image& s = snapshots().at(0);
  for (int i = 0; i < 9; ++i) {
    // The word has 15 letters, so the area starts in column 17. Each suggestion takes 15 columns
    // and a blank, which puts them in columns 17, 33 and 49.
    int row = 21 + i / 3, col = 17 + 16 * (i % 3);
    EXPECT_TRUE(s.has(row, col, expected[static_cast<size_t>(i)])) << i << ": " << s.row(row);
  }
  // A fourth word would start in column 65 and reach column 79, the last of the row; those cells
  // must stay blank.
  EXPECT_EQ(s.row(21).substr(17 + 48), std::string(15, ' '));
  EXPECT_EQ(snapshots().at(1).attr(23, 17 + 32), attr_red_mark);  // the ninth
  EXPECT_EQ(snapshots().at(2).attr(21, 17), attr_red_mark);       // back to the first
  EXPECT_EQ(row_text(snapshots().at(3), 22), expected[8]);        // Left from the first
}

TEST_F(correct_picker_test, without_suggestions_enter_gives_the_word_back) {
  set_text("A xqzv is it.");
  check();
  // The test rests on the engine finding nothing for this word, so that is checked first.
  ASSERT_TRUE(engine_suggestions("xqzv").empty());
  int rings = speaker_rings();
  // With nothing to mark, Right and Left leave the row as it was. ENTER then gives back the word
  // itself, not the message, and F4 accepts it as unchanged.
  run({key_f3, snap, key_right, key_left, snap, key_enter, snap, key_f4});
  EXPECT_EQ(row_text(snapshots().at(0), 21).substr(10), "No suggestions found.");
  EXPECT_EQ(snapshots().at(0).attr(21, 10), attr_cyan);
  EXPECT_EQ(snapshots().at(1).row(21), snapshots().at(0).row(21));
  EXPECT_EQ(row_text(snapshots().at(2), 22), "xqzv");
  EXPECT_EQ(row_text(snapshots().at(2), 21), "");
  EXPECT_EQ(speaker_rings(), rings);
  EXPECT_EQ(text(), "A xqzv is it.");
  EXPECT_FALSE(seg_changed);
}

TEST_F(correct_picker_test, a_monochrome_display_marks_in_black_on_grey) {
  // SetUp has started a colour machine, so it is started again as a monochrome one before any text
  // is set.
  load_engine(true);
  set_text("A wrod is it.");
  check();
  run({key_f3, snap, key_f7, key_f2});
  EXPECT_EQ(snapshots().at(0).attr(21, 10), attr_mono_mark);
}

}  // namespace
