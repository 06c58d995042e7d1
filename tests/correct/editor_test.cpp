// The word editor: its key table, the limits of the field, the beeps and
// the INS indicator.
#include "correct_fixture.h"

#include <cstring>

namespace {

// Calls edit_word directly on a field of its own, so no segment, entry list or correction loop
// takes part.
class correct_editor_test : public correct_test {
 protected:
  // A member, so that a test can look at the field after edit has returned.
  char field[edit_field_size] = {};

  // Runs the editor on word in row 22 with the keys; returns the key that
  // ended it.
  int16_t edit(const char* word, const std::vector<int>& keys) {
    // strncpy writes at most edit_max_chars bytes and adds no terminator to a word that fills them
    // all; the zero after a full word comes from here.
    std::memset(field, 0, sizeof field);
    std::strncpy(field, word, edit_max_chars);
    for (int k : keys) headless_push_key(k);
    // The window is row 22 alone and the cursor starts in its first column, so a character's
    // column on the screen is its position in the word.
    set_window(0, full_right, 22, 22);
    goto_xy(0, 0);
    int16_t key = edit_word(field, edit_max_chars);
    EXPECT_EQ(headless_keys_left(), 0u);
    return key;
  }
  // Checks all the bytes behind the word, not just the terminator: a deletion that moves the rest
  // of the word left must also clear the bytes it leaves.
  void expect_zeros_behind_word() const {
    for (size_t i = std::strlen(field); i < sizeof field; ++i) EXPECT_EQ(field[i], '\0') << i;
  }
};

TEST_F(correct_editor_test, keys_edit_the_field_as_the_table_says) {
  const std::string thirty(30, 'w');
  struct row {
    const char* name;
    std::string word;
    std::vector<int> keys;
    std::string result;
    int beeps;
  };
  // The maximum is 30 characters. Thirty Rights put the cursor behind the last one, where an x
  // would be the 31st, so it beeps and changes nothing; overwriting inside the word adds no length
  // and stays allowed. In the last row 29 letters take the a to make 30, and the b then beeps.
  const row rows[] = {
      {"overwrite inside", "teh", {'x'}, "xeh", 0},
      {"overwrite appends at the end", "teh", {key_right, key_right, key_right, 's'}, "tehs", 0},
      {"insert", "teh", {key_right, key_ins, 'x'}, "txeh", 0},
      {"Right stops after the last character", "teh", {key_right, key_right, key_right, key_right, key_right, 'y'}, "tehy", 0},
      {"Left stops at the start", "teh", {key_left, key_left, 'a'}, "aeh", 0},
      {"Backspace removes before the cursor", "teh", {key_right, key_right, key_backspace}, "th", 0},
      {"Backspace at the start does nothing", "teh", {key_backspace}, "teh", 0},
      {"Del removes under the cursor", "teh", {key_right, key_del}, "th", 0},
      {"Del at the end does nothing", "teh", {key_right, key_right, key_right, key_del}, "teh", 0},
      {"the field may be emptied", "teh", {key_del, key_del, key_del}, "", 0},
      {"typing into an empty field", "", {'a', ' ', 'b'}, "a b", 0},
      {"127 is printable", "ab", {127}, "\x7f" "b", 0},
      {"other keys beep", "teh", {key_enter, key_tab, key_up, key_down, key_f7, key_f8, 200, 3}, "teh", 8},
      {"Home and End are not the field's keys here", "teh", {key_home, key_end, 'x'}, "xeh", 2},
      {"a full field at its end beeps", thirty, std::vector<int>(30, key_right), thirty, 0},
      {"overwrite at the end of a full field", thirty, [] { std::vector<int> k(30, key_right); k.push_back('x'); return k; }(), thirty, 1},
      {"insert at the end of a full field", thirty, [] { std::vector<int> k(30, key_right); k.push_back(key_ins); k.push_back('x'); return k; }(), thirty, 1},
      {"insert beeps anywhere in a full field", thirty, {key_ins, 'x', key_right, 'y'}, thirty, 2},
      {"overwrite inside a full field", thirty, {'x'}, "x" + std::string(29, 'w'), 0},
      {"insert stops at the maximum", std::string(29, 'w'), {key_ins, 'a', 'b'}, "a" + std::string(29, 'w'), 1},
  };
  for (const row& r : rows) {
    // speaker_rings keeps a running count, so a row is judged by the difference from here.
    int rings = speaker_rings();
    std::vector<int> keys = r.keys;
    // F4 closes each script, as edit_word returns only on a key that ends editing; the rows
    // therefore leave it out.
    keys.push_back(key_f4);
    EXPECT_EQ(edit(r.word.c_str(), keys), key_f4) << r.name;
    EXPECT_EQ(std::string(field), r.result) << r.name;
    EXPECT_EQ(speaker_rings() - rings, r.beeps) << r.name;
    expect_zeros_behind_word();
  }
}

// A plain document's word is UTF-8: the cursor moves, and Del and Backspace
// delete, a character at a time (with its combining marks), a letter typed
// over one replaces it whole, so that no character is ever split, and a
// letter the terminal sends from 0x80 up (as its code page 437 code) is
// typed as its UTF-8.
TEST_F(correct_editor_test, a_plain_documents_field_edits_by_character) {
  // Switches the editor to UTF-8 for the rest of this test.
  doc_text_plain = true;
  // The literals are split before the d because it is a hexadecimal digit and would otherwise be
  // read as part of the escape in front of it.
  const std::string lodz = "\xC5\x82\xC3\xB3" "d\xC5\xBA";  // łódź: 2, 2, 1 and 2 bytes
  // Three bytes and two code points, but one step for the cursor and one deletion.
  const std::string e_acute = "e\xCC\x81";                   // e and a combining acute
  std::string fifteen;
  // Fifteen letters of two bytes fill the field: its limit of 30 counts bytes, not characters.
  for (int i = 0; i < 15; ++i) fifteen += "\xC5\x82";
  struct row {
    const char* name;
    std::string word;
    std::vector<int> keys;
    std::string result;
    int beeps;
  };
  // In the full field x takes the place of a two-byte letter and leaves 29 bytes; Right passes the
  // next letter and the inserted y brings it back to 30, with 13 of the old letters behind it. In
  // the last row the typed 0x82 needs two bytes, and 29 + 2 is over the limit, so it beeps and the
  // word stays as it was.
  const row rows[] = {
      {"Right passes one character", lodz, {key_right, 'x'}, "\xC5\x82x" "d\xC5\xBA", 0},
      {"Left comes back one character", lodz, {key_right, key_right, key_right, key_left, 'x'}, "\xC5\x82\xC3\xB3x\xC5\xBA", 0},
      {"Right stops after the last character", lodz, {key_right, key_right, key_right, key_right, key_right, 's'}, lodz + "s", 0},
      {"Del removes a character whole", lodz, {key_del}, "\xC3\xB3" "d\xC5\xBA", 0},
      {"Backspace removes a character whole", lodz, {key_right, key_right, key_backspace}, "\xC5\x82" "d\xC5\xBA", 0},
      {"insert goes between characters", lodz, {key_right, key_ins, 'x'}, "\xC5\x82x\xC3\xB3" "d\xC5\xBA", 0},
      {"a combining mark goes with its letter", e_acute + "t", {key_del}, "t", 0},
      {"typing over a letter and its mark", e_acute + "t", {'a'}, "at", 0},
      {"Right passes a letter and its mark", e_acute + "t", {key_right, key_del}, e_acute, 0},
      {"overwrite frees bytes in a full field", fifteen, {'x', key_right, key_ins, 'y'}, "x\xC5\x82y" + fifteen.substr(4), 0},
      {"insert in a full field beeps", fifteen, {key_ins, 'x'}, fifteen, 1},
      {"a typed letter from 0x80 up goes in as UTF-8", "cafe", {key_right, key_right, key_right, 0x82}, "caf\xC3\xA9", 0},
      {"and takes the place of a character whole", lodz, {0x81}, "\xC3\xBC\xC3\xB3" "d\xC5\xBA", 0},
      {"a typed symbol beeps", "cafe", {0xB3, 0xF8}, "cafe", 2},
      {"a letter that would not fit beeps", std::string(29, 'w'), {key_ins, 0x82}, std::string(29, 'w'), 1},
  };
  for (const row& r : rows) {
    int rings = speaker_rings();
    std::vector<int> keys = r.keys;
    keys.push_back(key_f4);
    EXPECT_EQ(edit(r.word.c_str(), keys), key_f4) << r.name;
    EXPECT_EQ(std::string(field), r.result) << r.name;
    EXPECT_EQ(speaker_rings() - rings, r.beeps) << r.name;
    expect_zeros_behind_word();
  }
  // Each character in a cell of its own, as itself: ł and ź outside the PC's
  // glyphs, ó its glyph; the marked cursor on the character it stands on.
  edit(lodz.c_str(), {key_right, key_right, snap, key_f4});
  const screen_image& s = snapshots().back();
  EXPECT_EQ(s.shown(22, 0), U'\u0142');
  EXPECT_EQ(s.shown(22, 1), U'\u00F3');
  EXPECT_EQ(s.shown(22, 2), U'd');
  EXPECT_EQ(s.shown(22, 3), U'\u017A');
  // The word's seven bytes take four cells, so the fifth is blank.
  EXPECT_EQ(s.shown(22, 4), U' ');
  EXPECT_EQ(s.attr(22, 2), attr_red_mark);
  EXPECT_EQ(s.attr(22, 1), attr_cyan);
  // The fixture does not set this flag itself, so it is put back here for the tests that follow.
  doc_text_plain = false;
}

TEST_F(correct_editor_test, function_keys_end_editing_and_esc_comes_back_as_f2) {
  for (int key : {key_f1, key_f2, key_f3, key_f4, key_f5, key_f6}) EXPECT_EQ(edit("abc", {key}), key);
  // Esc does not undo the typing: the x that replaced the a is still in the field when the editor
  // returns.
  EXPECT_EQ(edit("abc", {'x', key_esc}), key_f2);
  EXPECT_STREQ(field, "xbc");
}

TEST_F(correct_editor_test, the_cursor_is_a_marked_cell_and_the_rest_is_cyan) {
  for (bool mono : {false, true}) {
    // The second round starts the machine again as a monochrome one; only the attribute of the
    // marked cell changes, the rest of the word stays cyan.
    if (mono) load_engine(true);
    uint8_t marked = mono ? attr_mono_mark : attr_red_mark;
    // The four snapshots show the cursor in column 0, in column 2, in column 4 behind the word,
    // and in column 3 after Backspace has removed the d.
    edit("word", {snap, key_right, key_right, snap, key_right, key_right, snap, key_backspace, snap, key_f4});
    const std::vector<screen_image>& s = snapshots();
    // load_engine does not empty the snapshot list, so the second round finds the first round's
    // screens still there. Counting back from the end picks the four of this call.
    size_t n = s.size();
    EXPECT_EQ(row_text(s[n - 4], 22), "word");
    EXPECT_EQ(s[n - 4].attr(22, 0), marked);
    EXPECT_EQ(s[n - 4].attr(22, 1), attr_cyan);
    EXPECT_EQ(s[n - 3].attr(22, 0), attr_cyan);
    EXPECT_EQ(s[n - 3].attr(22, 2), marked);
    EXPECT_EQ(s[n - 2].attr(22, 4), marked);  // a blank at the end of the word
    EXPECT_EQ(s[n - 2].ch(22, 4), ' ');
    EXPECT_EQ(row_text(s[n - 1], 22), "wor");
    EXPECT_EQ(s[n - 1].attr(22, 3), marked);
    EXPECT_EQ(s[n - 1].attr(22, 2), attr_cyan);
  }
}

TEST_F(correct_editor_test, ins_shows_and_hides_the_indicator) {
  // Snapshots with insert on, with it off again, and after the x has been typed.
  edit("word", {key_ins, snap, key_ins, snap, 'x', snap, key_f4});
  const std::vector<screen_image>& s = snapshots();
  // The indicator owns the last six cells of row 23, columns 74 to 79: INS and three blanks, or
  // six blanks when it is off.
  EXPECT_EQ(s[0].row(23).substr(74), "INS   ");
  EXPECT_EQ(s[0].attr(23, 74), attr_cyan);
  EXPECT_EQ(s[1].row(23).substr(74), "      ");
  EXPECT_STREQ(field, "xord");  // overwrite again after the second Ins
  // The indicator does not move the editor's cursor.
  EXPECT_EQ(s[2].attr(22, 1), attr_red_mark);
}

TEST_F(correct_editor_test, insert_mode_redraws_the_rest_of_the_word) {
  // Right puts the cursor on the r and the inserted o makes "word", with the cursor still on the
  // r, now in column 2. The first Backspace takes the o out again and the second takes the w,
  // which leaves "rd".
  edit("wrd", {key_right, key_ins, 'o', snap, key_backspace, key_backspace, snap, key_f4});
  EXPECT_EQ(row_text(snapshots()[0], 22), "word");
  EXPECT_EQ(snapshots()[0].attr(22, 2), attr_red_mark);
  // row_text cuts only trailing blanks, so this also shows that the cells of the two lost letters
  // were cleared.
  EXPECT_EQ(row_text(snapshots()[1], 22), "rd");
  EXPECT_STREQ(field, "rd");
}

}  // namespace
