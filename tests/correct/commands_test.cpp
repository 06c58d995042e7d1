// OK, OK ALL and the replace-all list: what replacements do to text_buf,
// the entries and the pairs, at the buffer's limits and on bad input.
#include "correct_fixture.h"

#include <cstring>

namespace {

class correct_commands_test : public correct_test {
 protected:
  std::vector<std::string> entry_words() const {
    std::vector<std::string> out;
    for (const list_node* e = head; e != nullptr; e = e->link) {
      char w[edit_field_size];
      take_current_word(w, e);
      out.emplace_back(w);
    }
    return out;
  }
  void expect_entries_inside_text() const {
    for (const list_node* e = head; e != nullptr; e = e->link) {
      EXPECT_GE(e->value, text_start);
      EXPECT_LE(e->value, text_end);
    }
  }
};

// OK ALL replaces a later occurrence only when it has no more capitals than
// the word it was given for.
TEST_F(correct_commands_test, replace_all_follows_the_case_table) {
  struct row {
    const char* old_word;
    const char* result;
    std::vector<std::string> offered_again;
  };
  for (const row& r : {row{"teh", "the the Teh TEH.", {"Teh", "TEH"}},
                       row{"Teh", "the the the TEH.", {"TEH"}},
                       row{"TEH", "the the the the.", {}}}) {
    set_text(std::string(r.old_word) + " teh Teh TEH.");
    check();
    ASSERT_EQ(entry_offsets().size(), 4u);
    cur_entry = head;
    seg_changed = false;
    replace_all("the", head);
    EXPECT_EQ(text(), r.result) << r.old_word;
    std::vector<std::string> words = entry_words();
    words.erase(words.begin());  // the current entry stays in the list
    EXPECT_EQ(words, r.offered_again) << r.old_word;
    ASSERT_NE(replace_list, nullptr);
    EXPECT_STREQ(replace_list->first, r.old_word);
    EXPECT_STREQ(replace_list->second, "the");
    EXPECT_TRUE(seg_changed);
    free_pair_list(replace_list);
    replace_list = nullptr;
  }
}

TEST_F(correct_commands_test, ok_all_on_an_unchanged_word_passes_over_the_later_ones) {
  set_text("zorp and zorp and Zorp");
  check();
  run({key_f5, snap, key_f4});
  // Only the capitalised one is offered again; the text is untouched.
  EXPECT_EQ(row_text(snapshots().at(0), 22), "Zorp");
  EXPECT_EQ(text(), "zorp and zorp and Zorp");
  EXPECT_FALSE(seg_changed);
}

// F5 and F6 on an unchanged word accept it: the later occurrences it
// matches leave the list, in this segment and in later ones, and keep their
// own bytes; a changed word still replaces them as typed.
TEST_F(correct_commands_test, ok_all_on_an_unchanged_word_leaves_later_cases_alone) {
  set_text("TEH and Teh and teh.");
  check();
  run({key_del, key_del, key_del, 'T', 'h', 'e', key_f5});
  EXPECT_EQ(text(), "The and The and The.");
  free_pair_list(replace_list);
  replace_list = nullptr;

  for (int key : {key_f5, key_f6}) {
    set_text("TEH and Teh and TEH and teh.");
    check();
    seg_changed = false;
    run({key});
    EXPECT_EQ(text(), "TEH and Teh and TEH and teh.") << key;
    EXPECT_FALSE(seg_changed) << key;
    EXPECT_EQ(head->link, nullptr) << "every later occurrence left the list";

    // The pair reaches the next segment: passed over there too.
    set_text("teh Teh TEH");
    check();
    run({snap, key_enter});
    EXPECT_EQ(text(), "teh Teh TEH") << key;
    EXPECT_EQ(head, nullptr);
    EXPECT_FALSE(seg_changed);
    free_pair_list(replace_list);
    replace_list = nullptr;
  }
}

TEST_F(correct_commands_test, pairs_from_earlier_segments_apply_before_the_screen_is_shown) {
  set_text("teh cat");
  check();
  run({'t', 'h', 'e', key_f5});
  ASSERT_NE(replace_list, nullptr);

  // Next segment: the first misspelling is removed before anything is shown.
  set_text("teh cat TEH dog");
  check();
  run({snap, key_f4});
  EXPECT_EQ(row_text(snapshots().at(0), 22), "TEH");
  EXPECT_EQ(row_text(snapshots().at(0), 2), "the cat TEH dog");
  EXPECT_EQ(text(), "the cat TEH dog");
  EXPECT_EQ(entry_offsets(), (std::vector<int>{8}));

  // A segment whose misspellings are all dealt with shows the
  // no-misspellings screen, with the replacements made.
  set_text("teh dog teh.");
  check();
  run({snap, key_enter});
  EXPECT_EQ(row_text(snapshots().at(1), 12), "No misspellings for essay.");
  EXPECT_EQ(text(), "the dog the.");
  EXPECT_EQ(head, nullptr);
}

TEST_F(correct_commands_test, a_text_of_8703_characters_grows_no_further) {
  struct row {
    std::vector<int> keys;  // typed into the field "teh"
    bool refused;
    const char* start;      // how the text begins afterwards
  };
  for (const row& r : {row{{key_right, key_right, key_right, 's'}, true, "teh the"},
                       row{{'x'}, false, "xeh the"}, row{{key_del}, false, "eh the "}}) {
    std::string t = "teh ";
    while (t.size() < static_cast<size_t>(text_buf_size - 1)) t += "the ";
    t.resize(text_buf_size - 1);
    set_text(t);
    check();
    ASSERT_EQ(entry_offsets(), (std::vector<int>{0}));
    size_t before = snapshots().size();
    for (int k : r.keys) headless_push_key(k);
    headless_push_key(key_f4);
    if (r.refused) headless_push_keys({snap, 'k'});  // the notice waits for a key
    run({});
    EXPECT_EQ(text().substr(0, 7), r.start);
    EXPECT_EQ(text().size(), static_cast<size_t>(text_buf_size - (r.keys[0] == key_del ? 2 : 1)));
    EXPECT_EQ(text_buf[text_buf_size - 1], '\0');
    if (r.refused) {
      const screen_image& s = snapshots().at(before);
      EXPECT_EQ(row_text(s, 21), "Text buffer memory limit exceeded.");
      EXPECT_EQ(row_text(s, 22), "Press any key to continue.");
      EXPECT_EQ(s.attr(21, 0), attr_yellow);
      EXPECT_EQ(row_text(screen(), 21), "");  // cleared after the key
    }
  }
}

TEST_F(correct_commands_test, a_word_at_the_very_end_of_the_buffer_is_replaced_in_place) {
  std::string t;
  while (t.size() < static_cast<size_t>(text_buf_size - 4)) t += "the ";
  t.resize(text_buf_size - 4);
  t.back() = ' ';
  t += "zug";  // its last character is the buffer's last allowed byte
  set_text(t);
  set_entries({text_buf_size - 4});
  cur_entry = head;
  push({'k'});
  EXPECT_FALSE(replace_one("zugs", head));  // the notice, then refused
  EXPECT_EQ(text().substr(text().size() - 4), " zug");
  EXPECT_TRUE(replace_one("zag", head));
  EXPECT_TRUE(replace_one("z", head));
  EXPECT_EQ(text().substr(text().size() - 2), " z");
  EXPECT_EQ(text_buf[text_buf_size - 2], '\0');
  EXPECT_EQ(text_buf[text_buf_size - 3], '\0');
}

// One word of 8,192 letters: the check pass lists a piece every 29
// characters. Accepting the field (its first 30 letters) must not cut the
// word, and no entry may end up outside the text.
TEST_F(correct_commands_test, an_8192_letter_word_keeps_its_text_and_entries_in_the_buffer) {
  set_text(std::string(8192, 'x'));
  check();
  ASSERT_GT(entry_offsets().size(), 200u);
  cur_entry = head;
  std::string field(30, 'x');
  EXPECT_TRUE(replace_one(field.c_str(), head));
  EXPECT_EQ(text(), std::string(8192, 'x'));
  EXPECT_FALSE(seg_changed);

  EXPECT_TRUE(replace_one("ab", head));
  EXPECT_EQ(text(), "ab" + std::string(8162, 'x'));
  EXPECT_TRUE(seg_changed);
  // The piece at 29 began inside the replaced letters and is gone; the next
  // one follows the text.
  std::vector<int> offsets = entry_offsets();
  ASSERT_GE(offsets.size(), 2u);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], 58 - 28);
  expect_entries_inside_text();
}

TEST_F(correct_commands_test, the_loop_shows_and_leaves_a_huge_word_without_harm) {
  set_text(std::string(8192, 'x'));
  check();
  run({snap, key_f4, key_f4, key_f2});
  const screen_image& s = snapshots().at(0);
  EXPECT_EQ(s.row(2), std::string(80, 'x'));
  EXPECT_EQ(row_text(s, 22), std::string(30, 'x'));
  EXPECT_EQ(text(), std::string(8192, 'x'));
  expect_entries_inside_text();
}

// A word joined by a hyphen holds two check-pass words; replacing the whole
// token removes the entry of its second part.
TEST_F(correct_commands_test, an_entry_inside_the_replaced_word_is_removed) {
  struct row {
    const char* word;
    const char* result;
  };
  for (const row& r : {row{"the-world", "the-world is it"}, row{"", " is it"},
                       row{"teh-wrld", "teh-wrld is it"}}) {
    set_text("teh-wrld is it");
    check();
    ASSERT_EQ(entry_offsets(), (std::vector<int>{0, 4}));
    cur_entry = head;
    EXPECT_TRUE(replace_one(r.word, head));
    EXPECT_EQ(text(), r.result);
    EXPECT_EQ(entry_offsets(), (std::vector<int>{0}));
  }
}

TEST_F(correct_commands_test, shortening_leaves_zero_bytes_behind_the_text) {
  set_text("alpha teh omega");
  set_entries({6});
  cur_entry = head;
  EXPECT_TRUE(replace_one("t", head));
  EXPECT_EQ(text(), "alpha t omega");
  EXPECT_EQ(std::string(text_end + 1, 4), std::string(4, '\0'));
}

TEST_F(correct_commands_test, a_pair_that_cannot_be_stored_still_replaces_in_this_segment) {
  set_text("teh and teh");
  check();
  cur_entry = head;
  push({snap, 'k'});
  heap_fail_alloc(1);  // the pair's record
  replace_all("the", head);
  heap_fail_alloc(0);
  EXPECT_EQ(row_text(snapshots().at(0), 21), "Text buffer memory limit exceeded.");
  EXPECT_EQ(replace_list, nullptr);
  EXPECT_EQ(text(), "the and the");
  EXPECT_EQ(entry_offsets(), (std::vector<int>{0}));
}

TEST_F(correct_commands_test, same_word_case_compares_letters_then_capitals) {
  struct row {
    const char* old_word;
    const char* later;
    bool same;
  };
  for (const row& r : {row{"teh", "teh", true}, row{"teh", "Teh", false}, row{"teh", "TEH", false},
                       row{"Teh", "teh", true}, row{"Teh", "TEH", false}, row{"TEH", "Teh", true},
                       row{"teh", "tehs", false}, row{"tEh", "Teh", true}, row{"don't", "DON'T", false}})
    EXPECT_EQ(same_word_case(r.old_word, r.later), r.same) << r.old_word << " " << r.later;
}

}  // namespace
