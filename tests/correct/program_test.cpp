// Whole-program runs on the headless machine: documents of real segment
// files on a data disk, corrected with scripted keys, and the files that
// the run leaves behind.
#include "correct_fixture.h"

#include <initializer_list>

namespace {

class correct_program_test : public ::testing::Test {
 protected:
  temp_dir program_disk;
  temp_dir data_disk;

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(write_fixture_dictionaries(program_disk.path, error)) << error;
    std::string parameters(28, '\0');
    parameters[2] = 'B';
    ASSERT_TRUE(write_file(program_disk.file("parameters"), parameters));
    ASSERT_TRUE(write_file(program_disk.file("help.txt"),
                           read_file(std::string(ORTHOVA_SOURCE_DIR) + "/disk/help.txt")));
  }

  // A document of the given segment files ("doc.wri", "doc.ab" ...).
  void write_document(std::initializer_list<std::string> files) {
    std::string av = std::string(2, '\0') + "doc";
    av.resize(33, '\0');
    ASSERT_TRUE(write_file(data_disk.file("avdisk"), av));
    const char* extensions[] = {".wri", ".ab", ".ac", ".ad"};
    int i = 0;
    for (const std::string& f : files) ASSERT_TRUE(write_file(data_disk.file(std::string("doc") + extensions[i++]), f));
  }

  run_result run(const std::vector<int>& keys) {
    run_setup setup;
    setup.drives = {program_disk.path, data_disk.path};
    setup.keys = keys;
    run_result r = run_program(program_entry, setup);
    EXPECT_TRUE(r.terminated) << r.error << (r.ran_out ? " (the keys ran out)" : "") << "\n"
                              << r.final_screen.text();
    return r;
  }
};

// OK ALL in the first segment file carries into the second, following the
// case table: a later occurrence is replaced only when it has no more
// capitals than the word OK ALL was given for.
TEST_F(correct_program_test, ok_all_reaches_the_next_segment_file_by_the_case_table) {
  struct row {
    const char* old_word;
    std::vector<std::string> offered;  // in doc.ab, in order
    const char* ab_after;
  };
  for (const row& r : {row{"teh", {"Teh", "TEH"}, "the Teh TEH."}, row{"Teh", {"TEH"}, "the the TEH."},
                       row{"TEH", {}, "the the the."}}) {
    write_document({std::string(r.old_word) + " one.", "teh Teh TEH."});
    std::vector<int> keys = {'c', 't', 'h', 'e', key_f5};
    for (size_t i = 0; i < r.offered.size(); ++i) {
      keys.push_back(snap);
      keys.push_back(key_f4);
    }
    if (r.offered.empty()) {
      keys.push_back(snap);
      keys.push_back(key_enter);
    }
    keys.push_back('q');
    run_result result = run(keys);
    ASSERT_EQ(result.snapshots.size(), r.offered.empty() ? 1u : r.offered.size()) << r.old_word;
    for (size_t i = 0; i < r.offered.size(); ++i)
      EXPECT_EQ(row_text(result.snapshots[i], 22), r.offered[i]) << r.old_word;
    if (r.offered.empty()) {
      EXPECT_EQ(row_text(result.snapshots[0], 12), "No misspellings for segment 2 of doc.");
    }
    EXPECT_EQ(read_file(data_disk.file("doc.wri")), "the one.") << r.old_word;
    EXPECT_EQ(read_file(data_disk.file("doc.ab")), r.ab_after) << r.old_word;
  }
}

// OK ALL & ADD TO DICT. appends the word to USERDICT.TXT, and the word is
// accepted when the next document of the same run is checked.
TEST_F(correct_program_test, a_word_added_to_the_user_dictionary_counts_for_the_next_document) {
  write_document({"A zorbly cat."});
  run_result result = run({'c', key_f6, 'c', snap, key_enter, 'q'});
  ASSERT_EQ(result.snapshots.size(), 1u);
  EXPECT_EQ(row_text(result.snapshots[0], 12), "No misspellings for doc.");
  EXPECT_EQ(read_file(program_disk.file("USERDICT.TXT")), std::string("  zorbly  \x1a"));
  EXPECT_EQ(read_file(data_disk.file("doc.wri")), "A zorbly cat.");
}

// F6 with 500 words in the user dictionary says on the message line that
// the word is not added, and the file is left as it was.
TEST_F(correct_program_test, a_full_user_dictionary_says_so_on_f6) {
  std::string full = "  ";
  for (int i = 0; i < 500; ++i) {
    std::string w = "w";
    for (int n = i, k = 0; k < 3; ++k, n /= 26) w += static_cast<char>('a' + n % 26);
    full += w + "  ";
  }
  full += "\x1a";
  ASSERT_TRUE(write_file(program_disk.file("USERDICT.TXT"), full));
  write_document({"A zorbly cat, a blorp dog."});
  run_result result = run({'c', key_f6, snap, key_f4, 'q'});
  ASSERT_EQ(result.snapshots.size(), 1u);
  EXPECT_EQ(row_text(result.snapshots[0], 23), "The user dictionary is full (500 words): the word is not added.");
  EXPECT_EQ(row_text(result.snapshots[0], 22), "blorp");
  EXPECT_EQ(read_file(program_disk.file("USERDICT.TXT")), full);
}

TEST_F(correct_program_test, corrections_are_written_back_and_an_untouched_file_is_kept) {
  write_document({"The cat sat on teh mat.\r\nA dgo and a cat.\r\n\x1a", "This is one."});
  // F3 and ENTER take the first suggestion for "teh"; "dgo" is typed over.
  run_result result = run({'c', key_f3, key_enter, key_f4, 'd', 'o', 'g', key_f4, key_enter, 'q'});
  EXPECT_EQ(read_file(data_disk.file("doc.wri")), "The cat sat on the mat.\r\nA dog and a cat.\r\n\x1a");
  EXPECT_EQ(read_file(data_disk.file("doc.ab")), "This is one.");
  (void)result;
}

// Control codes, bytes from 0x80 up, formatting codes, carriage returns
// without line feeds and a zero byte: the file comes back byte for byte
// with only the corrections made.
TEST_F(correct_program_test, odd_bytes_come_back_exactly_with_the_corrections) {
  const char raw[] = "A\x01\x02 \x12" "bteh \x80\xfe\xb5 teh\rone teh\0 cat teh \x7f\x1b.";
  const std::string before(raw, sizeof raw - 1);
  std::string after = before;
  for (size_t at = after.find("teh"); at != std::string::npos; at = after.find("teh", at)) after.replace(at, 3, "the");
  write_document({before});
  run_result result = run({'c', snap, 't', 'h', 'e', key_f5, 'q'});
  ASSERT_EQ(result.snapshots.size(), 1u);
  const screen_image& s = result.snapshots[0];
  EXPECT_EQ(row_text(s, 22), "teh");
  EXPECT_EQ(s.ch(2, 2), 'B');   // 0x02 in green
  EXPECT_EQ(s.attr(2, 2), attr_green);
  EXPECT_EQ(s.ch(2, 4), 'b');   // 0x12 hidden, its code byte in green
  EXPECT_EQ(s.attr(2, 4), attr_green);
  EXPECT_EQ(s.attr(2, 5), 0x9F);
  EXPECT_EQ(read_file(data_disk.file("doc.wri")), after);
}

TEST_F(correct_program_test, esc_leaves_the_document_and_the_rest_is_not_checked) {
  write_document({"teh one.", "teh two."});
  run_result result = run({'c', key_esc, snap, 'q'});
  ASSERT_EQ(result.snapshots.size(), 1u);
  // Back at the menu, with both files as they were.
  EXPECT_NE(result.snapshots[0].text().find("CHECK SPELLING"), std::string::npos);
  EXPECT_EQ(read_file(data_disk.file("doc.wri")), "teh one.");
  EXPECT_EQ(read_file(data_disk.file("doc.ab")), "teh two.");
}

}  // namespace
