// Segment files: names, counting, loads cut at word boundaries, and writing
// back through the temporary file.
#include "shell_fixture.h"

#include "words.h"

namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& p : parts) all += p;
  return all;
}

TEST(segment_names, extensions_by_index) {
  std::strcpy(doc_name, "essay");
  const std::pair<int, const char*> cases[] = {
      {0, "essay.wri"}, {1, "essay.ab"}, {2, "essay.ac"}, {25, "essay.az"}, {26, "essay.ba"}, {29, "essay.bd"}};
  for (const auto& [index, name] : cases) EXPECT_STREQ(segment_file_name(index), name) << index;
  std::strcpy(doc_name, "abcdefghijklmnopqrstuvwxyz");  // 26 characters, the longest
  EXPECT_STREQ(segment_file_name(29), "abcdefghijklmnopqrstuvwxyz.bd");
  // The table by its rule: a full stop, then k / 26 and k % 26 letters after a.
  EXPECT_STREQ(seg_extensions[0], ".wri");
  for (int k = 1; k < max_segment_files; ++k) {
    const char rule[] = {'.', static_cast<char>('a' + k / 26), static_cast<char>('a' + k % 26), '\0'};
    EXPECT_STREQ(seg_extensions[k], rule) << k;
  }
}

TEST_F(shell_test, count_stops_at_a_gap_and_at_thirty) {
  start_document("essay", 0);
  for (const char* name : {"essay.wri", "ESSAY.AB", "essay.ad"}) write_file(data_dir.file(name), "x");
  EXPECT_EQ(count_segment_files(), 2);
  EXPECT_EQ(current_drive(), start_drive);

  start_document("long", 0);
  for (int k = 0; k < 30; ++k) write_file(data_dir.file(segment_file_name(k)), "x");
  write_file(data_dir.file("long.be"), "x");
  EXPECT_EQ(count_segment_files(), 30);
}

struct load_case {
  const char* what;
  std::string content;
  std::vector<size_t> sizes;  // expected segment sizes; empty: only check nothing is lost
};

// The shape of a file's loads: every byte up to the end or the 0x1A arrives
// exactly once, in order, in segments that end at a boundary.
TEST_F(shell_test, loads_cut_at_boundaries_and_lose_nothing) {
  std::string ten_k = prose(10000);
  std::string marker_at_3000 = prose(10000, 2);
  marker_at_3000[2999] = 0x1A;
  std::string ends_with_marker = prose(4999, 3) + "\x1A";
  std::string letters(9000, 'q');
  std::string exact = prose(8192, 4);  // ends in a space: nothing to cut
  // 16,383 bytes plan two loads; the cut of the first hands on bytes that
  // the second cannot take, so a third load must follow.
  std::string short_plan = prose(8180, 5) + std::string(40, 'w') + " " + prose(8162, 6);
  // A formatting code across byte 8,192: 0x12 at 8,191, its code byte next.
  std::string code_split = prose(8191, 7) + "\x12" + "b" + prose(3000, 8);
  std::string big = prose(70000, 9);

  const load_case cases[] = {
      {"10,000 bytes", ten_k, {}},
      {"0x1A at byte 3,000", marker_at_3000, {3000}},
      {"5,000 bytes ending in 0x1A", ends_with_marker, {5000}},
      {"no boundary at all", letters, {8192, 808}},
      {"8,192 bytes, nothing to cut", exact, {8192, 0}},
      {"remainder beyond the planned loads", short_plan, {}},
      {"formatting code at the cut", code_split, {8191, 3002}},
      {"70,000 bytes", big, {}},
  };
  for (const load_case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(data_dir.file("doc.wri"), c.content);
    start_document("doc", 1);
    std::vector<std::string> parts = all_segments();
    size_t marker = c.content.find('\x1A');
    std::string expected = marker == std::string::npos ? c.content : c.content.substr(0, marker + 1);
    EXPECT_EQ(joined(parts), expected);
    if (!c.sizes.empty()) {
      std::vector<size_t> sizes;
      for (const std::string& p : parts) sizes.push_back(p.size());
      EXPECT_EQ(sizes, c.sizes);
    }
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      const std::string& p = parts[i];
      if (p.size() == static_cast<size_t>(read_size) && p.find_first_not_of('q') == std::string::npos) continue;
      ASSERT_FALSE(p.empty());
      EXPECT_FALSE(is_letter(static_cast<uint8_t>(p.back())) || p.back() == '\'') << "segment " << i;
      EXPECT_NE(static_cast<uint8_t>(p.back()), code_prefix) << "segment " << i;
    }
    EXPECT_EQ(read_file(data_dir.file("doc.wri")), c.content) << "an unchanged file is left alone";
    EXPECT_FALSE(file_exists(data_dir.file("tempxxx.~~~")));
    EXPECT_EQ(current_drive(), start_drive);
  }
}

TEST_F(shell_test, ten_thousand_bytes_cut_at_the_last_word_before_8192) {
  std::string content = prose(10000);
  write_file(data_dir.file("doc.wri"), content);
  start_document("doc", 1);
  load_segment();
  size_t boundary = content.find_last_of(" \r\n", 8191);
  EXPECT_EQ(segment().size(), boundary + 1);
  EXPECT_EQ(last_load, 1);
  EXPECT_TRUE(document_has_segments());
  save_segment();
  load_segment();
  EXPECT_EQ(segment(), content.substr(boundary + 1));
  EXPECT_EQ(segment_number, 1);
}

TEST_F(shell_test, unchanged_file_is_not_rewritten) {
  std::string content = prose(12000) + "\x1A";
  write_file(data_dir.file("doc.wri"), content);
  ino_t before = inode_of(data_dir.file("doc.wri"));
  start_document("doc", 1);
  all_segments();
  EXPECT_EQ(inode_of(data_dir.file("doc.wri")), before);
  EXPECT_EQ(read_file(data_dir.file("doc.wri")), content);
  EXPECT_FALSE(file_exists(data_dir.file("tempxxx.~~~")));
}

// Changes the first "the" of the segment to "THE" (same length) as a
// correction would.
void correct_segment_text() {
  char* p = static_cast<char*>(memmem(text_start, static_cast<size_t>(text_end - text_start + 1), "the", 3));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "THE", 3);
  seg_changed = true;
}

// A changed file is its old bytes with the corrections: the bytes after its
// 0x1A come back exactly, and no 0x1A is added.
TEST_F(shell_test, changed_file_keeps_every_byte_after_its_end_marker) {
  std::string first = prose(9000, 11);
  std::string tail = std::string("SECRET\x00\x12\x1A\xff", 10) + prose(20000, 19);
  std::string content = first + prose(3000, 12) + "\x1A" + tail;
  write_file(data_dir.file("Doc.WRI"), content);
  start_document("doc", 1);
  load_segment();
  std::string seg1 = segment();
  correct_segment_text();
  std::string new_seg1 = segment();
  save_segment();
  load_segment();
  std::string seg2 = segment();
  EXPECT_EQ(seg2.back(), '\x1A') << "the check still stops at the 0x1A";
  save_segment();
  EXPECT_TRUE(doc_done);
  EXPECT_EQ(read_file(data_dir.file("Doc.WRI")), new_seg1 + seg2 + tail) << "the file keeps its name";
  EXPECT_FALSE(file_exists(data_dir.file("doc.wri")));
  EXPECT_FALSE(file_exists(data_dir.file("tempxxx.~~~")));
  EXPECT_EQ(seg1 + seg2 + tail, content);

  // A file that is a code prefix and the 0x1A, and one that is the 0x1A only.
  for (const std::string& small : {std::string("teh\x12\x1A" "after"), std::string("\x1A\x1A\x00rest", 7)}) {
    write_file(data_dir.file("Doc.WRI"), small);
    start_document("doc", 1);
    load_segment();
    seg_changed = true;
    save_segment();
    EXPECT_EQ(read_file(data_dir.file("Doc.WRI")), small);
  }
}

// After F2 in a changed file the user is asked; Y keeps the corrections, N
// and F2 keep the file as it was, corrections of earlier segments included.
TEST_F(shell_test, save_question_after_leaving) {
  const std::pair<int, bool> answers[] = {{'Y', true}, {'y', true}, {'N', false}, {'n', false}, {key_f2, false}};
  for (const auto& [key, saved] : answers) {
    SCOPED_TRACE(key);
    std::string content = prose(9000, 13);
    write_file(data_dir.file("doc.wri"), content);
    start_document("doc", 1);
    menu_request = false;
    load_segment();
    correct_segment_text();
    std::string corrected = segment();
    save_segment();
    menu_request = true;  // F2 in the second segment
    load_segment();
    std::string rest = segment();
    headless_push_keys({'x', key_esc, key});
    save_segment();
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_TRUE(headless_row_text(22).starts_with("Save changes? (Y or N)"));
    EXPECT_EQ(headless_attr(22, 0), attr_cyan);
    EXPECT_EQ(read_file(data_dir.file("doc.wri")), saved ? corrected + rest : content);
    EXPECT_FALSE(file_exists(data_dir.file("tempxxx.~~~")));
  }
}

TEST_F(shell_test, no_question_unless_changed_after_leaving) {
  std::string content = prose(3000, 14);
  write_file(data_dir.file("doc.wri"), content);
  start_document("doc", 1);
  menu_request = true;
  load_segment();
  save_segment();  // unchanged: no key is read (the script is empty)
  EXPECT_EQ(read_file(data_dir.file("doc.wri")), content);

  start_document("doc", 1);
  menu_request = false;
  load_segment();
  correct_segment_text();
  std::string corrected = segment();
  save_segment();  // changed, not left: saved without asking
  EXPECT_EQ(read_file(data_dir.file("doc.wri")), corrected);
}

// Loads and saves a changed two-load file with the nth file call failing
// (0: none) with the given DOS error, every key the program asks for
// answered by key; new_content is what a save writes.
class failing_save_test : public shell_test {
 protected:
  std::string content = prose(9000, 15) + prose(2000, 16) + "\x1A" + "after";
  std::string new_content;
  std::vector<std::string> failure_rows;  // row 22 at each key the program read

  long run(long fail_at, int error, int key) {
    write_file(data_dir.file("doc.wri"), content);
    start_document("doc", 1);
    menu_request = false;
    set_window(0, full_right, 0, 23);
    clear_window();
    headless_clear_keys();
    static std::vector<std::string>* rows;
    rows = &failure_rows;
    failure_rows.clear();
    headless_set_snapshot([] { rows->push_back(headless_row_text(22)); });
    for (int i = 0; i < 20; ++i) headless_push_keys({headless_snapshot, key});
    long start = platform_file_calls();
    platform_inject_file_fault(fail_at, error);
    load_segment();
    correct_segment_text();
    new_content = segment();
    save_segment();
    load_segment();
    new_content += segment() + "after";
    save_segment();
    platform_inject_file_fault(0, 0);
    headless_set_snapshot(nullptr);
    return platform_file_calls() - start;
  }
  bool told(const std::string& text) const {
    for (const std::string& r : failure_rows)
      if (r.starts_with(text)) return true;
    return false;
  }
};

// Every file call of loading and saving a changed two-load file fails in
// turn as if the disk had gone: the disk prompt, then the call again, so the
// file always ends with its new bytes and no temporary file stays behind.
TEST_F(failing_save_test, each_call_failing_for_a_missing_disk_is_asked_for_and_done_again) {
  long calls = run(0, 0, key_enter);
  ASSERT_EQ(read_file(data_dir.file("doc.wri")), new_content);
  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE("file call " + std::to_string(n) + " of " + std::to_string(calls));
    run(n, dos_error_drive_not_ready, key_enter);
    EXPECT_EQ(read_file(data_dir.file("doc.wri")), new_content);
    EXPECT_FALSE(file_exists(data_dir.file("tempxxx.~~~")));
  }
}

// The same with failures a disk prompt cannot mend: the reason is shown at
// once, F2 or Esc gives the save up with the file as it was (and ends the
// document's check), ENTER tries again.
TEST_F(failing_save_test, each_call_failing_otherwise_shows_why_and_lets_the_user_give_up) {
  struct kind {
    int error;
    const char* reason;
  };
  const kind kinds[] = {{dos_error_disk_full, "the disk is full"},
                        {dos_error_write_protect, "the disk is write-protected"},
                        {dos_error_access_denied, "permission denied"},
                        {dos_error_write_fault, "the disk failed"}};
  long calls = run(0, 0, key_enter);
  for (const kind& k : kinds) {
    int kept = 0;
    for (long n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(k.reason) + ", file call " + std::to_string(n) + " of " + std::to_string(calls));
      for (int key : {key_f2, key_esc, key_enter}) {
        run(n, k.error, key);
        std::string now = read_file(data_dir.file("doc.wri"));
        bool reported = told(std::string("Could not save doc.wri: ") + k.reason + ".");
        EXPECT_TRUE(now == content || now == new_content);
        EXPECT_FALSE(file_exists(data_dir.file("tempxxx.~~~")));
        if (key == key_enter) {
          EXPECT_EQ(now, new_content) << "tried again";
        } else {
          EXPECT_EQ(now == content, reported);
          if (now == content) {
            ++kept;
            EXPECT_TRUE(menu_request) << "the check of the document ends";
          }
        }
      }
    }
    EXPECT_GT(kept, 0);
  }
}

// The same for a file that was not changed: it is never touched, and a
// temporary file that cannot be deleted is reported by name.
TEST_F(shell_test, each_failing_file_call_leaves_an_unchanged_file_alone) {
  std::string content = prose(9000, 18) + "\x1A";
  write_file(data_dir.file("doc.wri"), content);
  ino_t before = inode_of(data_dir.file("doc.wri"));
  auto run = [&](long fail_at) {
    start_document("doc", 1);
    set_window(0, full_right, 0, 23);
    clear_window();
    headless_clear_keys();
    for (int i = 0; i < 20; ++i) headless_push_key(key_enter);
    long start = platform_file_calls();
    platform_fail_file_call(fail_at);
    all_segments();
    platform_fail_file_call(0);
    return platform_file_calls() - start;
  };
  long calls = run(0);
  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE("file call " + std::to_string(n) + " of " + std::to_string(calls));
    run(n);
    EXPECT_EQ(read_file(data_dir.file("doc.wri")), content);
    EXPECT_EQ(inode_of(data_dir.file("doc.wri")), before);
    bool left = file_exists(data_dir.file("tempxxx.~~~"));
    EXPECT_EQ(left, headless_row_text(22).starts_with("Could not delete tempxxx.~~~ from the data disk."));
    std::remove(data_dir.file("tempxxx.~~~").c_str());
  }
}

// The demo document's second file spans two loads with a word across byte
// 8,192: the word goes whole into the second segment.
TEST_F(shell_test, demo_document_loads_whole) {
  std::string demo = std::string(ORTHOVA_BINARY_DIR) + "/demo-disk/";
  std::string ab = read_file(demo + "gardens.ab");
  ASSERT_GT(ab.size(), 8193u) << "the demo disk is built into " << demo;
  ASSERT_TRUE(is_letter(static_cast<uint8_t>(ab[8191])) && is_letter(static_cast<uint8_t>(ab[8192])));
  for (const char* name : {"avdisk", "gardens.wri", "gardens.ab"}) write_file(data_dir.file(name), read_file(demo + name));
  ASSERT_EQ(find_document(), 1);
  EXPECT_STREQ(doc_name, "gardens");
  EXPECT_EQ(seg_file_count, 2);
  segment_number = -1;
  doc_done = false;
  std::vector<std::string> parts = all_segments();
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], read_file(demo + "gardens.wri"));
  EXPECT_EQ(parts[1] + parts[2], ab);
  EXPECT_LT(parts[1].size(), 8192u);
  EXPECT_FALSE(is_letter(static_cast<uint8_t>(parts[1].back())));
  EXPECT_EQ(parts[2].back(), '\x1A');
}

// The data disk is out when a file is started: its size is taken again after
// the prompt, so the loads are planned from the true size.
TEST_F(shell_test, size_is_taken_again_after_the_prompt) {
  static std::string hidden, shown;
  temp_dir parking;
  hidden = parking.file("data");
  shown = data_dir.path;
  ASSERT_EQ(rename(shown.c_str(), hidden.c_str()), 0);
  write_file(hidden + "/doc.wri", prose(20000, 17));
  headless_set_snapshot([] { rename(hidden.c_str(), shown.c_str()); });
  headless_push_keys({headless_snapshot, key_enter});
  start_document("doc", 1);
  load_segment();
  EXPECT_EQ(headless_keys_left(), 0u);
  EXPECT_EQ(last_load, 2);
  EXPECT_TRUE(headless_row_text(9).find("Insert data disk") != std::string::npos);
  headless_set_snapshot(nullptr);
}


// The progress screen's title line counts segments across the document.
TEST_F(shell_test, progress_screen_numbers_segments_across_the_document) {
  write_file(data_dir.file("essay.wri"), prose(9000, 21));
  write_file(data_dir.file("essay.ab"), prose(12000, 22));
  start_document("essay", 2);
  std::vector<std::string> titles;
  while (!doc_done) {
    load_segment();
    show_progress_screen();
    titles.push_back(headless_row_text(7));
    save_segment();
  }
  ASSERT_EQ(titles.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    std::string line = "OF essay, SEGMENT " + std::to_string(i + 1);
    EXPECT_EQ(titles[i].substr((80 - line.size()) / 2, line.size()), line);
  }
  EXPECT_EQ(headless_row_text(4).find("CHECKING SPELLING"), 31u);
  EXPECT_EQ(headless_row_text(14).find("PERCENT CHECKED:   0"), 30u);
  EXPECT_EQ(headless_attr(4, 31), attr_cyan);
}

TEST_F(shell_test, progress_title_line_fits_its_field) {
  const std::pair<const char*, const char*> cases[] = {
      {"essay", "OF essay"},                                            // one file, one load
      {"abcdefghijklmnopqrstuvwxyz", "OF abcdefghijklmnopqrstuvwxyz"},  // 29 characters
  };
  for (const auto& [name, line] : cases) {
    start_document(name, 1);
    last_load = 0;
    show_progress_screen();
    std::string row = headless_row_text(7);
    EXPECT_EQ(row.substr((80 - std::strlen(line)) / 2, std::strlen(line)), line);
  }
  // With a segment number the longest name is cut, the number kept whole,
  // and the line stays within 39 characters.
  start_document("abcdefghijklmnopqrstuvwxyz", 30);
  segment_number = 29999;
  show_progress_screen();
  std::string row = headless_row_text(7);
  std::string expected = "OF abcdefghijklmnopqrstu, SEGMENT 30000";
  EXPECT_EQ(expected.size(), 39u);
  EXPECT_EQ(row.substr((80 - expected.size()) / 2, expected.size()), expected);
}

}  // namespace

// A plain file of several loads: each load's progress screen starts at the
// share of the file the loads before it took, so that the percentage runs
// once over the whole file rather than from 0 at every load.
TEST_F(shell_test, a_plain_files_later_loads_start_the_percentage_at_their_share) {
  std::string text;
  while (text.size() < 24000) text += "the garden keeps its rows\n";
  write_file(data_dir.file("long.txt"), text);
  const std::string path = data_dir.file("long.txt");
  const char* paths[] = {path.c_str()};
  char reason[256];
  ASSERT_TRUE(open_plain_document(paths, 1, reason, sizeof reason)) << reason;
  start_document("long.txt", 1);
  std::vector<std::string> lines;
  while (!doc_done && lines.size() < 10) {
    load_segment();
    size_t offset = 0, length = 0, size = 0;
    plain_load_place(&offset, &length, &size);
    EXPECT_EQ(size, text.size());
    show_progress_screen();
    std::string line = headless_row_text(14);
    lines.push_back(line.substr(line.find_first_not_of(' '), line.find_last_not_of(' ') - line.find_first_not_of(' ') + 1));
    save_segment();
  }
  close_plain_document();
  // The loads are cut after a line's end: 8,190 and 16,380 bytes of 24,024.
  EXPECT_EQ(lines, (std::vector<std::string>{"PERCENT CHECKED:   0", "PERCENT CHECKED:   34", "PERCENT CHECKED:   68"}));
}
