// Whole-program runs on plain files (orthova FILE ...) on the headless
// machine: the text shown as text, words with letters from 0x80 up passed
// over whole, the files written back with exactly their corrections, and
// what happens when a file changes underneath or the power goes.
#include "engine.h"
#include "headless.h"
#include "platform.h"
#include "program_run.h"
#include "screen.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The files the child opens as its document; set before each run.
std::vector<std::string> plain_paths;
// Run at the script's hook points (headless_snapshot markers), in order.
using hook_fn = void (*)();
std::vector<hook_fn> hooks;
size_t next_hook = 0;
std::string hook_dir;
// Set for runs that open the files as an ordinary user (nobody) rather than
// as root, whom no permission stops.
bool as_nobody = false;
constexpr uid_t nobody = 65534;

void run_next_hook() {
  if (next_hook < hooks.size()) hooks[next_hook++]();
}

// Every ending leaves the summary (or "none") in hook_dir/summary.
void summary_stop(int status, bool ran_out) {
  const char* summary = plain_summary();
  write_file(hook_dir + "/summary", summary != nullptr ? summary : "none");
  program_run_stop(status, ran_out);
}

void plain_entry() {
  headless_set_stop(summary_stop);
  // As orthova FILE chooses without --suggestions.
  spell_choose_suggester(suggester::extended);
  if (as_nobody && (setgid(nobody) != 0 || setuid(nobody) != 0)) dos_terminate(99);
  std::vector<const char*> paths;
  for (const std::string& p : plain_paths) paths.push_back(p.c_str());
  char reason[512];
  if (!open_plain_document(paths.data(), static_cast<int>(paths.size()), reason, sizeof reason)) {
    write_file(hook_dir + "/refused", reason);
    dos_terminate(exit_status_refused);
  }
  next_hook = 0;
  if (!hooks.empty()) headless_set_snapshot(run_next_hook);
  program_entry();
}

// The screen as text, left in hook_dir/screen<n> by a hook.
void dump_screen() {
  static int n = 0;
  write_file(hook_dir + "/screen" + std::to_string(n++), headless_screen_text());
}

struct file_times {
  ino_t inode = 0;
  struct timespec mtime {}, ctime {};
  mode_t mode = 0;
};

file_times times_of(const std::string& path) {
  struct stat st {};
  file_times t;
  if (stat(path.c_str(), &st) != 0) return t;
  t.inode = st.st_ino;
  t.mtime = st.st_mtim;
  t.ctime = st.st_ctim;
  t.mode = st.st_mode & 07777;
  return t;
}

bool same_times(const file_times& a, const file_times& b) {
  return a.inode == b.inode && a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec &&
         a.ctime.tv_sec == b.ctime.tv_sec && a.ctime.tv_nsec == b.ctime.tv_nsec;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class plain_files_test : public ::testing::Test {
 protected:
  temp_dir program_disk;
  temp_dir work;
  temp_dir scratch;
  run_setup setup;

  void SetUp() override {
    ASSERT_TRUE(make_program_disk(program_disk.path, SHELL_FIXTURE_DICT_DIR));
    setup.drives = {program_disk.path, ""};
    hooks.clear();
    hook_dir = scratch.path;
    plain_paths.clear();
    as_nobody = false;
  }

  std::string put(const std::string& name, const std::string& bytes) {
    std::string path = work.file(name);
    write_file(path, bytes);
    return path;
  }

  run_result run(std::vector<std::string> paths, std::vector<int> keys) {
    plain_paths = std::move(paths);
    setup.keys = std::move(keys);
    return run_program(plain_entry, setup);
  }
};

std::string row(const screen_image& s, int r) {
  std::string text = s.row(r);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The correction screen comes straight after the title screen: no menu. LF,
// CR LF, a lone CR and tabs are shown as an editor shows them; a file
// without a correction is left exactly as it was.
TEST_F(plain_files_test, line_ends_and_tabs_are_shown_as_text) {
  std::string text = "teh garden\nkeeps its\r\nquiet\rrows\tof\tbean\n\nsky";
  std::string path = put("letter.txt", text);
  file_times before = times_of(path);
  run_result r = run({path}, {headless_snapshot, key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  EXPECT_EQ(r.status, exit_status_ok);
  ASSERT_EQ(r.snapshots.size(), 1u);
  const screen_image& s = r.snapshots[0];
  EXPECT_EQ(row(s, 2), "teh garden");
  EXPECT_EQ(row(s, 3), "keeps its");
  EXPECT_EQ(row(s, 4), "quiet");
  EXPECT_EQ(row(s, 5), "rows    of      bean");
  EXPECT_EQ(row(s, 6), "");
  EXPECT_EQ(row(s, 7), "sky");
  EXPECT_EQ(row(s, 22).substr(0, 3), "teh");
  EXPECT_EQ(s.attr(2, 0), 0x9F) << "the current word is marked";
  EXPECT_EQ(read_file(path), text);
  EXPECT_TRUE(same_times(before, times_of(path))) << "an unchanged file is never rewritten";
  EXPECT_EQ(names_in(work.path), std::vector<std::string>{"letter.txt"});
}

// Words touching letters from 0x80 up are passed over whole; UTF-8 shows as
// one cell a character (two for a wide one), its code page glyph or the
// character itself.
TEST_F(plain_files_test, utf8_words_are_passed_over_whole_and_shown_as_one_cell) {
  std::string text =
      "caf\xC3\xA9 and na\xC3\xAFve \xE2\x80\x9Cteh\xE2\x80\x9D \xC5\x82\xC3\xB3" "d\xC5\xBA "
      "\xF0\x9F\x98\x80 zorp\n";
  std::string path = put("letter.txt", text);
  run_result r = run({path}, {headless_snapshot, key_del, key_del, key_del, 't', 'h', 'e', key_f4,
                              headless_snapshot, key_f4, key_enter});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 2u);
  const screen_image& s = r.snapshots[0];
  // café and naïve: their pieces are never offered; "teh" in curly quotes is.
  EXPECT_EQ(row(s, 22).substr(0, 3), "teh");
  EXPECT_EQ(row(r.snapshots[1], 22).substr(0, 4), "zorp");
  std::string cells = s.row(2);
  EXPECT_EQ(cells.substr(0, 14), std::string("caf\x82 and na\x8Bve"));
  EXPECT_EQ(s.shown(2, 15), U'\u201C') << "the opening quote is itself";
  EXPECT_EQ(s.attr(2, 15), attr_grey);
  EXPECT_EQ(cells.substr(16, 3), "teh");
  EXPECT_EQ(s.attr(2, 16), 0x9F);
  EXPECT_EQ(s.shown(2, 19), U'\u201D');
  // łódź: ó is the PC's glyph, ł and ź are themselves.
  EXPECT_EQ(s.shown(2, 21), U'\u0142');
  EXPECT_EQ(static_cast<uint8_t>(cells[22]), 0xA2);
  EXPECT_EQ(cells[23], 'd');
  EXPECT_EQ(s.shown(2, 24), U'\u017A');
  EXPECT_EQ(s.shown(2, 26), U'\U0001F600') << "a four-byte sequence is one character";
  EXPECT_EQ(s.shown(2, 27), unicode_continuation) << "two columns wide";
  EXPECT_EQ(cells.substr(29, 4), "zorp");
  EXPECT_EQ(s.attr(2, 29), attr_blue_word);

  std::string expected = text;
  expected.replace(expected.find("teh"), 3, "the");
  EXPECT_EQ(read_file(path), expected) << "only the correction changed";
}

// Cells hold characters the PC's glyph set lacks (’ “ ” – — … €), each
// itself in one cell in the text's own colour, the current word marked
// beside them; only a control character and a byte that is not UTF-8 keep
// the green placeholder. A combining mark takes no cell of its own.
TEST_F(plain_files_test, cells_hold_characters_outside_the_pcs_glyphs) {
  std::string text =
      "it\xE2\x80\x99s \xE2\x82\xAC" "5 \xE2\x80\x93 \xE2\x80\x94 \xE2\x80\xA6 teh\n"
      "\xC2\x85 \xFF e\xCC\x81 zorp\n";
  std::string path = put("letter.txt", text);
  run_result r = run({path}, {headless_snapshot, key_f4, key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 1u);
  const screen_image& s = r.snapshots[0];
  struct cell {
    int row, col;
    char32_t shown;
    uint8_t attr;
  } cells[] = {
      {2, 2, U'\u2019', attr_grey}, {2, 5, U'\u20AC', attr_grey}, {2, 6, U'5', attr_grey},
      {2, 8, U'\u2013', attr_grey}, {2, 10, U'\u2014', attr_grey}, {2, 12, U'\u2026', attr_grey},
      {2, 14, U't', 0x9F},          {3, 0, U'\u25A0', attr_green}, {3, 2, U'\u25A0', attr_green},
      {3, 4, U'e', attr_grey},      {3, 5, U' ', attr_grey},        {3, 6, U'z', attr_blue_word},
  };
  for (const cell& c : cells) {
    EXPECT_EQ(s.shown(c.row, c.col), c.shown) << c.row << "," << c.col;
    EXPECT_EQ(s.attr(c.row, c.col), c.attr) << c.row << "," << c.col;
  }
  EXPECT_EQ(read_file(path), text);
}

// A contraction written with the typographic apostrophe is one word passed
// over whole: neither "isn" nor "wouldn" stops the check; a quote that
// closes a word still separates it.
TEST_F(plain_files_test, typographic_apostrophe_inside_a_word_is_no_stop) {
  std::string text = "the garden isn\xE2\x80\x99t quiet, the sky wouldn\xE2\x80\x99t \xE2\x80\x98zorp\xE2\x80\x99 and\n";
  std::string path = put("letter.txt", text);
  run_result r = run({path}, {headless_snapshot, key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_EQ(row(r.snapshots[0], 22).substr(0, 4), "zorp");
  EXPECT_TRUE(r.terminated);
  EXPECT_EQ(read_file(path), text);
}

// A file name in UTF-8 is shown as the text is: one cell a character, its
// code page glyph (ü) or the placeholder (the en dash).
TEST_F(plain_files_test, a_utf8_file_name_is_shown_in_the_screens_glyphs) {
  std::string path = put("M\xC3\xBCller \xE2\x80\x93 notes.txt", "the garden\n");
  run_result r = run({path}, {headless_snapshot, key_enter});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_EQ(row(r.snapshots[0], 12), "No misspellings for M\x81ller \xFE notes.txt.");
}

// Scrolling follows the plain rows: a word on line 25 of a file with
// line-feed ends is brought up to the view's fourth row (screen row 5),
// three lines of text above it. A byte-order mark is not shown.
TEST_F(plain_files_test, scrolling_follows_plain_rows) {
  std::string text = "\xEF\xBB\xBFthe garden\n";
  for (int line = 2; line <= 30; ++line) text += line == 25 ? "teh sky\n" : "the garden\n";
  std::string path = put("long.txt", text);
  run_result r = run({path}, {headless_snapshot, key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 1u);
  const screen_image& s = r.snapshots[0];
  EXPECT_EQ(row(s, 4), "the garden");
  EXPECT_EQ(row(s, 5), "teh sky");
  EXPECT_EQ(s.attr(5, 0), 0x9F);
  EXPECT_EQ(row(s, 10), "the garden");
  EXPECT_EQ(row(s, 11), "");
  EXPECT_EQ(read_file(path), text);
}

// Rows are broken by cells, not bytes: fifteen two-byte é take fifteen
// cells, and the row still breaks at a space.
TEST_F(plain_files_test, rows_break_by_cells) {
  std::string text;
  for (int i = 0; i < 15; ++i) text += "caf\xC3\xA9 ";
  text += "sky teh\n";
  std::string path = put("wide.txt", text);
  run_result r = run({path}, {headless_snapshot, key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 1u);
  std::string shown;
  for (int i = 0; i < 15; ++i) shown += "caf\x82 ";
  EXPECT_EQ(row(r.snapshots[0], 2), shown + "sky");
  EXPECT_EQ(row(r.snapshots[0], 3), "teh");
}

// A link named on the command line stays a link: the file it names is
// replaced, in its own directory.
TEST_F(plain_files_test, a_link_stays_a_link) {
  fs::create_directory(work.file("real"));
  std::string target = work.file("real/letter.txt");
  write_file(target, "teh garden");
  fs::create_symlink(target, work.file("link.txt"));
  run_result r = run({work.file("link.txt")}, {key_del, key_del, key_del, 't', 'h', 'e', key_f4, key_enter});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_EQ(r.status, exit_status_ok);
  EXPECT_TRUE(fs::is_symlink(work.file("link.txt")));
  EXPECT_EQ(read_file(target), "the garden");
  EXPECT_EQ(names_in(work.file("real")), std::vector<std::string>{"letter.txt"});
}

// F5 and F6 on a word left as it stands: the later Teh, TEH and teh are
// passed over, and the file, unchanged, is not rewritten.
TEST_F(plain_files_test, ok_all_on_an_unchanged_word_changes_no_byte) {
  for (int key : {key_f5, key_f6}) {
    std::string text = "TEH garden\nTeh and TEH and teh\n";
    std::string path = put("letter.txt", text);
    file_times before = times_of(path);
    run_result r = run({path}, {key, key_enter});
    ASSERT_FALSE(r.crashed) << r.error;
    EXPECT_FALSE(r.ran_out) << "nothing was offered after the first";
    EXPECT_EQ(r.status, exit_status_ok);
    EXPECT_EQ(read_file(path), text);
    EXPECT_TRUE(same_times(before, times_of(path)));
  }
}

// A document of two files, one segment file each: OK ALL in the first
// reaches the second, each file is written back with its own corrections
// and keeps its mode bits, and neither gains a byte.
TEST_F(plain_files_test, two_files_ok_all_across_them) {
  std::string a = put("a.txt", "teh garden\r\nand teh sky\r\n");
  std::string b = put("b.txt", "under teh quiet sky");
  chmod(a.c_str(), 0640);
  chmod(b.c_str(), 0604);
  run_result r = run({a, b}, {headless_snapshot, key_del, key_del, key_del, 't', 'h', 'e', key_f5, key_enter,
                              headless_snapshot, key_enter});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_EQ(r.status, exit_status_ok);
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_EQ(row(r.snapshots[1], 12), "No misspellings for segment 2 of b.txt.");
  EXPECT_EQ(read_file(a), "the garden\r\nand the sky\r\n");
  EXPECT_EQ(read_file(b), "under the quiet sky");
  EXPECT_EQ(times_of(a).mode, 0640u);
  EXPECT_EQ(times_of(b).mode, 0604u);
  EXPECT_EQ(names_in(work.path), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// A file of several loads keeps every byte: loads are never cut inside a
// UTF-8 sequence, and a final 0x1A stays the only one.
TEST_F(plain_files_test, long_file_keeps_every_byte) {
  std::string text;
  while (text.size() < 8184) text += "the garden\r\n";
  // The first load's last byte is the first of é's two: the load is cut
  // before "café", which is not offered as "caf".
  text += "and caf\xC3\xA9 sky teh bean\n";
  while (text.size() < 20000) text += "\tbean rows\n";
  text += "\x1A";
  std::string path = put("long.txt", text);
  run_result r = run({path}, {headless_snapshot, key_enter, headless_snapshot, key_del, key_del, key_del, 't', 'h',
                              'e', key_f4, key_enter, key_enter});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  EXPECT_FALSE(r.ran_out);
  EXPECT_EQ(r.status, exit_status_ok);
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_EQ(row(r.snapshots[0], 12), "No misspellings for segment 1 of long.txt.");
  EXPECT_EQ(row(r.snapshots[1], 22).substr(0, 3), "teh");
  EXPECT_EQ(row(r.snapshots[1], 2).substr(0, 4), "caf\x82");
  std::string expected = text;
  expected.replace(expected.find("teh"), 3, "the");
  EXPECT_EQ(read_file(path), expected);
}

// The file is changed by someone else while it is being corrected: it is
// never overwritten; the corrected text goes beside it, and the user is
// told both names.
TEST_F(plain_files_test, file_changed_underneath_is_left_alone) {
  static std::string path;
  path = put("letter.txt", "teh garden");
  hooks = {[] { write_file(path, "the garden, changed elsewhere"); }, dump_screen};
  run_result r = run({path}, {headless_snapshot, key_del, key_del, key_del, 't', 'h', 'e', key_f4, key_enter,
                              headless_snapshot, key_enter});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_EQ(r.status, exit_status_not_saved);
  EXPECT_EQ(read_file(path), "the garden, changed elsewhere");
  EXPECT_EQ(read_file(path + ".corrected"), "the garden");
  std::string screen = read_file(hook_dir + "/screen0");
  EXPECT_NE(screen.find("letter.txt changed on disk while it was being corrected."), std::string::npos) << screen;
  EXPECT_NE(screen.find("letter.txt.corrected"), std::string::npos) << screen;
  EXPECT_EQ(names_in(work.path), (std::vector<std::string>{"letter.txt", "letter.txt.corrected"}));
  EXPECT_EQ(read_file(hook_dir + "/summary"), path + ": 1 word corrected, kept beside as " + path + ".corrected\n");
}

// The notice fits the screen whatever the names: a long name keeps the end
// of each line, where the corrected copy's name stands, on its own row; a
// link's corrected copy, beside the file the link leads to, is named in
// full.
TEST_F(plain_files_test, the_changed_on_disk_notice_fits_and_says_where_the_copy_is) {
  static std::string path;
  const std::string long_name = "a_rather_long_file_name_for_the_quarterly_garden_report_final.txt";
  fs::create_directory(work.file("real"));
  struct named {
    std::string given;   // the name on the command line
    std::string file;    // the file it names
    std::string copy;    // the corrected copy's name as the notice gives it
  } cases[] = {
      {work.file(long_name), work.file(long_name), long_name + ".corrected."},
      {work.file("link.txt"), work.file("real/letter.txt"), work.file("real/letter.txt") + ".corrected."},
  };
  fs::create_symlink(work.file("real/letter.txt"), work.file("link.txt"));
  for (const named& c : cases) {
    write_file(c.file, "teh garden");
    path = c.file;
    hooks = {[] { write_file(path, "the garden, changed elsewhere"); }, dump_screen};
    run_result r = run({c.given}, {headless_snapshot, key_del, key_del, key_del, 't', 'h', 'e', key_f4, key_enter,
                                   headless_snapshot, key_enter});
    ASSERT_FALSE(r.crashed) << r.error;
    EXPECT_EQ(r.status, exit_status_not_saved);
    EXPECT_EQ(read_file(c.file + ".corrected"), "the garden");
    std::string screen = read_file(hook_dir + "/screen0");
    std::vector<std::string> rows;
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      rows.push_back(line);
    }
    ASSERT_GT(rows.size(), 13u) << screen;
    EXPECT_NE(rows[9].find("changed on disk while it was being corrected."), std::string::npos) << screen;
    EXPECT_GE(rows[11].size(), c.copy.size()) << screen;
    EXPECT_EQ(rows[11].substr(rows[11].size() - std::min(rows[11].size(), c.copy.size())), c.copy) << screen;
    for (int empty : {8, 10, 12}) EXPECT_EQ(rows[empty], "") << "row " << empty << "\n" << screen;
    EXPECT_EQ(rows[13], std::string(28, ' ') + "Press ENTER to continue.") << screen;
  }
}

// The power switch in the middle of the second file: the first holds its
// corrections, the second is as it was, and no temporary file is left.
TEST_F(plain_files_test, power_switch_in_the_middle_of_a_document) {
  std::string a = put("a.txt", "teh garden");
  std::string b = put("b.txt", "zorp and teh sky");
  file_times before = times_of(b);
  run_result r = run({a, b}, {key_del, key_del, key_del, 't', 'h', 'e', key_f4, key_enter, key_f4, key_del,
                              headless_power_switch});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  EXPECT_EQ(r.status, headless_power_off_status);
  EXPECT_EQ(read_file(a), "the garden");
  EXPECT_EQ(read_file(b), "zorp and teh sky");
  EXPECT_TRUE(same_times(before, times_of(b)));
  EXPECT_EQ(names_in(work.path), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// F2 in a changed file asks whether to keep the changes; N keeps the file
// as it was, Y writes it; the program then ends.
TEST_F(plain_files_test, leaving_with_f2_asks_about_the_changes) {
  for (int answer : {'n', 'y'}) {
    std::string path = put("letter.txt", "teh garden and zorp");
    run_result r = run({path}, {key_del, key_del, key_del, 't', 'h', 'e', key_f4, key_f2, headless_snapshot, answer});
    ASSERT_FALSE(r.crashed) << r.error;
    EXPECT_TRUE(r.terminated);
    EXPECT_EQ(r.status, exit_status_ok);
    ASSERT_EQ(r.snapshots.size(), 1u);
    EXPECT_EQ(row(r.snapshots[0], 22), "Save changes? (Y or N)");
    EXPECT_EQ(read_file(path), answer == 'y' ? "the garden and zorp" : "teh garden and zorp");
  }
}

// Each refusal names the file and the reason, and nothing is shown.
TEST_F(plain_files_test, refusals_name_the_file_and_the_reason) {
  std::string good = put("good.txt", "the garden");
  std::string binary = put("binary.dat", std::string("the\0garden", 10));
  std::string marker = put("marker.txt", "the\x1A garden");
  fs::create_directory(work.file("folder"));
  std::string blocked = put("blocked.txt", "the garden");
  fs::create_directory(work.file(".blocked.txt.orthova~"));
  fs::create_symlink(good, work.file("link.txt"));
  mkfifo(work.file("fifo").c_str(), 0600);
  std::string large = put("large.txt", "");
  truncate(large.c_str(), 64l * 1024 * 1024);  // sparse: never read
  struct row {
    std::vector<std::string> paths;
    std::string reason;
  } rows[] = {
      {{work.file("missing.txt")}, work.file("missing.txt") + ": no such file"},
      {{work.file("folder")}, work.file("folder") + ": is a directory, not a file"},
      {{work.file("fifo")}, work.file("fifo") + ": is not a regular file (a device, FIFO or socket)"},
      {{good, large}, large + ": the document is too large to check (64 MiB or more in all)"},
      {{good, work.file("link.txt")}, work.file("link.txt") + ": is named twice (it is the same file as " + good + ")"},
      {{binary}, binary + ": holds a zero byte at offset 3: it is not a text file"},
      {{marker},
       marker + ": holds the end-of-file byte 0x1A at offset 3, before its end: the text after it would be "
                "neither checked nor kept"},
      {{blocked}, blocked + ": its directory cannot take a new file (something else has its name): corrections "
                            "could not be written back"},
  };
  for (const row& r : rows) {
    fs::remove(scratch.file("refused"));
    run_result result = run(r.paths, {});
    ASSERT_FALSE(result.crashed) << result.error;
    EXPECT_EQ(result.status, exit_status_refused) << r.reason;
    EXPECT_EQ(read_file(scratch.file("refused")), r.reason);
    EXPECT_EQ(result.final_screen.text(), std::string(24, '\n')) << "the screen never opened";
  }
  EXPECT_EQ(read_file(good), "the garden");
  EXPECT_FALSE(fs::exists(work.file(".good.txt.orthova~")));
}

// Refusals by permission: a file that cannot be read, one that
// cannot be written, and a directory that takes no new file.
TEST_F(plain_files_test, refusals_by_permission) {
  // Root passes every permission: the files are opened as nobody then.
  if (geteuid() == 0) {
    as_nobody = true;
    chmod(work.path.c_str(), 0755);
    chmod(scratch.path.c_str(), 0777);
  }
  std::string unreadable = put("unreadable.txt", "the garden");
  chmod(unreadable.c_str(), 0200);
  std::string read_only = put("read-only.txt", "the garden");
  chmod(read_only.c_str(), 0444);
  fs::create_directory(work.file("shut"));
  std::string inside = work.file("shut/inside.txt");
  write_file(inside, "the garden");
  chmod(inside.c_str(), 0666);
  chmod(work.file("shut").c_str(), 0555);
  struct row {
    std::string path, reason;
  } rows[] = {
      {unreadable, unreadable + ": cannot be read: permission denied"},
      {read_only, read_only + ": is read-only: corrections could not be written back"},
      {inside, inside + ": its directory cannot take a new file (permission denied): corrections could not "
                        "be written back"},
  };
  for (const row& r : rows) {
    fs::remove(scratch.file("refused"));
    run_result result = run({r.path}, {});
    EXPECT_EQ(result.status, exit_status_refused);
    EXPECT_EQ(read_file(scratch.file("refused")), r.reason);
  }
  chmod(work.file("shut").c_str(), 0755);
}

// The save itself fails (here something takes the temporary file's name
// after the start): the user is told, the file stays as it was, and the
// program ends with status 4.
TEST_F(plain_files_test, failed_save_keeps_the_file_and_says_so) {
  static std::string in_the_way;
  std::string path = put("letter.txt", "teh garden");
  in_the_way = work.file(".letter.txt.orthova~");
  hooks = {[] { fs::create_directory(in_the_way); }, dump_screen};
  run_result r = run({path}, {headless_snapshot, key_del, key_del, key_del, 't', 'h', 'e', key_f4, key_enter,
                              headless_snapshot, key_enter});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_EQ(r.status, exit_status_not_saved);
  EXPECT_EQ(read_file(path), "teh garden");
  std::string screen = read_file(hook_dir + "/screen0");
  EXPECT_NE(screen.find("Could not save letter.txt: something else has its name."), std::string::npos) << screen;
  EXPECT_NE(screen.find("The file is kept as it was."), std::string::npos) << screen;
}

// A file-size limit stops the save part-way (here the corrected text is one
// byte longer than the limit): a failed save like any other, told, the file
// as it was, no temporary file left and the program still in charge.
TEST_F(plain_files_test, a_file_size_limit_fails_the_save_and_keeps_the_file) {
  std::string path = put("letter.txt", "teh garden");
  hooks = {[] {
             struct rlimit limit {10, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &limit);
           },
           [] {
             struct rlimit none {RLIM_INFINITY, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &none);
             dump_screen();
           }};
  run_result r = run({path}, {headless_snapshot, key_del, key_del, key_del, 't', 'h', 'e', 'e', key_f4, key_enter,
                              headless_snapshot, key_enter});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_EQ(r.status, exit_status_not_saved);
  EXPECT_EQ(read_file(path), "teh garden");
  std::string screen = read_file(hook_dir + "/screen0");
  EXPECT_NE(screen.find("Could not save letter.txt: the disk is full."), std::string::npos) << screen;
  EXPECT_EQ(names_in(work.path), (std::vector<std::string>{"letter.txt"}));
}

// ---- The keys of a plain document's correction screen ----

// The screen as text and the speaker's rings so far, left in
// hook_dir/screen<n> and hook_dir/rings<n> by a hook.
void note_screen() {
  static int n = 0;
  write_file(hook_dir + "/screen" + std::to_string(n), headless_screen_text());
  write_file(hook_dir + "/rings" + std::to_string(n++), std::to_string(speaker_rings()));
}

std::string screen_row(const std::string& screen, int r) {
  std::istringstream lines(screen);
  std::string line;
  for (int i = 0; i <= r && std::getline(lines, line); ++i) {
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

const std::string letter_text = "the garden,\nteh gardn and zorp\nQUILLHAVEN rows\nwintr aple\n";

// The suggestions stand numbered on row 21 as soon as a word is offered; a
// digit takes its suggestion into the text and goes on at once; a digit past
// the list's end beeps and changes nothing. The letter is corrected with
// digits alone, and only its corrections change.
TEST_F(plain_files_test, a_digit_takes_its_suggestion_and_moves_on) {
  std::string path = put("letter.txt", letter_text);
  hooks = {note_screen, note_screen, note_screen};
  run_result r = run({path}, {headless_snapshot, '1', headless_snapshot, '3', headless_snapshot, '2', key_f4, key_f4,
                              '1', '1', key_enter});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  EXPECT_FALSE(r.ran_out);
  EXPECT_EQ(r.status, exit_status_ok);
  std::string first = read_file(hook_dir + "/screen0");
  EXPECT_EQ(screen_row(first, 21), "          1 the") << first;
  EXPECT_EQ(screen_row(first, 22), "teh");
  std::string before = read_file(hook_dir + "/screen1");
  std::string after = read_file(hook_dir + "/screen2");
  EXPECT_EQ(screen_row(before, 21), "          1 garden  2 gardens") << before;
  EXPECT_EQ(screen_row(before, 3), "the gardn and zorp") << "1 took the first suggestion";
  EXPECT_EQ(screen_row(after, 22), "gardn") << "3 is past the list: the word stays";
  EXPECT_EQ(screen_row(after, 3), "the gardn and zorp");
  EXPECT_EQ(std::stoi(read_file(hook_dir + "/rings1")) + 1, std::stoi(read_file(hook_dir + "/rings2")));
  EXPECT_EQ(read_file(path), "the garden,\nthe gardens and zorp\nQUILLHAVEN rows\nwinter apple\n");
}

// F8 takes back the last correction and offers its word again: after a
// digit's pick, and after OK ALL (every later place it changed comes back
// and is offered again). Taken back to the start, the file is unchanged and
// never rewritten.
TEST_F(plain_files_test, undo_takes_back_a_pick_and_an_ok_all) {
  std::string text = "teh gardn\nteh zorp and teh\n";
  std::string path = put("letter.txt", text);
  file_times before = times_of(path);
  run_result r = run({path}, {'1', headless_snapshot, key_f8, headless_snapshot, key_del, key_del, key_del, 'T', 'H',
                              'E', key_f5, headless_snapshot, key_f8, headless_snapshot, key_f8, headless_snapshot,
                              key_f2});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  EXPECT_FALSE(r.ran_out);
  ASSERT_EQ(r.snapshots.size(), 5u);
  EXPECT_EQ(row(r.snapshots[0], 22), "gardn");
  EXPECT_EQ(row(r.snapshots[0], 2), "the gardn");
  EXPECT_EQ(row(r.snapshots[1], 22), "teh") << "the pick is taken back";
  EXPECT_EQ(row(r.snapshots[1], 2), "teh gardn");
  EXPECT_EQ(row(r.snapshots[1], 23), "Undone.");
  EXPECT_EQ(r.snapshots[1].attr(2, 0), 0x9F) << "teh is the current word again";
  // OK ALL changed all three; then the first F8 gives them all back.
  EXPECT_EQ(row(r.snapshots[2], 22), "gardn");
  EXPECT_EQ(row(r.snapshots[2], 3), "THE zorp and THE");
  EXPECT_EQ(row(r.snapshots[3], 2), "teh gardn");
  EXPECT_EQ(row(r.snapshots[3], 3), "teh zorp and teh");
  EXPECT_EQ(row(r.snapshots[3], 22), "teh");
  EXPECT_EQ(r.snapshots[3].attr(3, 0), attr_blue_word) << "the later places are misspelled again";
  EXPECT_EQ(r.snapshots[3].attr(3, 13), attr_blue_word);
  EXPECT_EQ(row(r.snapshots[4], 23), "Nothing to undo in this part of the document.");
  EXPECT_EQ(row(r.snapshots[4], 22), "teh");
  EXPECT_EQ(read_file(path), text);
  EXPECT_TRUE(same_times(before, times_of(path)));
  EXPECT_EQ(read_file(scratch.file("summary")), path + ": 0 words corrected, unchanged\n");
}

// Once its words are done a changed file waits: F8 there takes back the
// last correction too, ENTER saves. A file whose words were only accepted
// as they stood does not wait.
TEST_F(plain_files_test, the_last_correction_can_be_taken_back) {
  std::string path = put("letter.txt", "teh gardn\n");
  run_result r = run({path}, {'1', '1', headless_snapshot, key_f8, headless_snapshot, '2', key_enter});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  EXPECT_FALSE(r.ran_out);
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_EQ(row(r.snapshots[0], 23), "All words done: ENTER saves the file, F8 takes back the last correction.");
  EXPECT_EQ(row(r.snapshots[0], 2), "the garden");
  EXPECT_EQ(row(r.snapshots[0], 22), "");
  EXPECT_EQ(row(r.snapshots[1], 22), "gardn");
  EXPECT_EQ(row(r.snapshots[1], 2), "the gardn");
  EXPECT_EQ(read_file(path), "the gardens\n");

  std::string accepted = put("accepted.txt", "teh gardn\n");
  run_result plain_ok = run({accepted}, {key_f4, key_f4});
  EXPECT_TRUE(plain_ok.terminated);
  EXPECT_FALSE(plain_ok.ran_out) << "nothing changed: no stop";
}

// F6 on a word in capitals adds the capitalised form; F8 takes each add
// back, leaving USERDICT.TXT's bytes exactly as they were before it. A later
// run accepts both forms of an added word.
TEST_F(plain_files_test, f6_on_capitals_and_undoing_adds) {
  static std::string dict;
  dict = program_disk.file("USERDICT.TXT");
  std::string path = put("letter.txt", "zorp garden QUILLHAVEN teh\n");
  hooks = {[] { write_file(hook_dir + "/dict0", read_file(dict)); },
           [] { write_file(hook_dir + "/dict1", read_file(dict)); },
           [] { write_file(hook_dir + "/dict2", read_file(dict)); },
           [] { write_file(hook_dir + "/dict3", read_file(dict)); }, note_screen};
  run_result r = run({path}, {headless_snapshot, key_f6, key_f6, headless_snapshot, key_f8, headless_snapshot,
                              key_f8, headless_snapshot, headless_snapshot, key_f2});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_EQ(read_file(hook_dir + "/dict0"), "  \x1A");
  EXPECT_EQ(read_file(hook_dir + "/dict1"), "  zorp  Quillhaven  \x1A") << "capitalised, not in capitals";
  EXPECT_EQ(read_file(hook_dir + "/dict2"), "  zorp  \x1A") << "Quillhaven's add is taken back";
  EXPECT_EQ(read_file(hook_dir + "/dict3"), "  \x1A");
  EXPECT_EQ(screen_row(read_file(hook_dir + "/screen0"), 22), "zorp");
  EXPECT_EQ(read_file(dict), "  \x1A");
  EXPECT_EQ(read_file(path), "zorp garden QUILLHAVEN teh\n");

  // Added for good: a later run accepts Quillhaven and QUILLHAVEN, not
  // quillhaven; only zorp and that are offered.
  write_file(dict, "  zorp  \x1A");
  hooks.clear();
  run_result first = run({path}, {key_f6, key_f4, key_enter});
  ASSERT_FALSE(first.crashed) << first.error;
  EXPECT_EQ(read_file(dict), "  zorp  Quillhaven  \x1A");
  std::string later = put("later.txt", "Quillhaven QUILLHAVEN quillhaven zorp\n");
  run_result again = run({later}, {headless_snapshot, key_f4});
  ASSERT_FALSE(again.crashed) << again.error;
  EXPECT_FALSE(again.ran_out);
  ASSERT_EQ(again.snapshots.size(), 1u) << again.final_screen.text();
  EXPECT_EQ(row(again.snapshots[0], 22), "quillhaven");
}

// An add that is no longer the last word written (another checker added
// after it) stays in USERDICT.TXT: the text is still taken back, and the
// user is told.
TEST_F(plain_files_test, an_add_that_is_not_the_last_written_stays) {
  static std::string dict;
  dict = program_disk.file("USERDICT.TXT");
  std::string path = put("letter.txt", "zorp garden zorp teh\n");
  hooks = {[] { write_file(dict, read_file(dict) == "  zorp  \x1A" ? "  zorp  other  \x1A" : "unexpected"); },
           note_screen};
  run_result r = run({path}, {key_f6, headless_snapshot, key_f8, headless_snapshot, key_f2});
  ASSERT_FALSE(r.crashed) << r.error;
  std::string screen = read_file(hook_dir + "/screen0");
  EXPECT_EQ(screen_row(screen, 23), "Undone, but the word stays in USERDICT.TXT: words were added after it.") << screen;
  EXPECT_EQ(screen_row(screen, 22), "zorp");
  EXPECT_EQ(read_file(dict), "  zorp  other  \x1A");
}

// Row 20 names the file and the current word's line (and which file of
// how many). The first word near the top leaves the view at the file's
// first line; a word further down is shown with three lines above it.
TEST_F(plain_files_test, the_place_row_and_three_lines_of_context) {
  std::string text;
  for (int line = 1; line <= 40; ++line) text += line == 3 ? "teh sky\n" : line == 30 ? "gardn sky\n" : "the garden\n";
  std::string a = put("long.txt", text);
  std::string b = put("b.txt", "a zorp\n");
  run_result r = run({a, b}, {headless_snapshot, key_f4, headless_snapshot, key_f4, headless_snapshot, key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 3u);
  const screen_image& top = r.snapshots[0];
  EXPECT_EQ(row(top, 2), "the garden") << "the file's first line";
  EXPECT_EQ(row(top, 4), "teh sky");
  EXPECT_EQ(row(top, 20), "== long.txt (file 1 of 2), line 3 " + std::string(46, '='));
  EXPECT_EQ(top.attr(20, 3), attr_cyan);
  const screen_image& down = r.snapshots[1];
  EXPECT_EQ(row(down, 5), "gardn sky");
  EXPECT_EQ(down.attr(5, 0), 0x9F);
  for (int rr = 2; rr < 5; ++rr) EXPECT_EQ(row(down, rr), "the garden") << rr;
  EXPECT_EQ(row(down, 20).substr(0, 36), "== long.txt (file 1 of 2), line 30 =");
  EXPECT_EQ(row(r.snapshots[2], 20).substr(0, 32), "== b.txt (file 2 of 2), line 1 =");
  EXPECT_EQ(row(r.snapshots[2], 2), "a zorp") << "a text of one line has no rows above it";
}

// Ctrl-C leaves like F2: at once when nothing changed, with the save
// question when something did.
TEST_F(plain_files_test, ctrl_c_asks_only_when_something_changed) {
  std::string path = put("letter.txt", letter_text);
  run_result unchanged = run({path}, {3});
  ASSERT_FALSE(unchanged.crashed) << unchanged.error;
  EXPECT_TRUE(unchanged.terminated);
  EXPECT_FALSE(unchanged.ran_out);
  EXPECT_EQ(unchanged.status, exit_status_ok);
  EXPECT_EQ(read_file(path), letter_text);

  run_result changed = run({path}, {'1', 3, headless_snapshot, 'y'});
  ASSERT_FALSE(changed.crashed) << changed.error;
  EXPECT_TRUE(changed.terminated);
  ASSERT_EQ(changed.snapshots.size(), 1u);
  EXPECT_EQ(row(changed.snapshots[0], 22), "Save changes? (Y or N)");
  EXPECT_EQ(read_file(path), "the garden,\nthe gardn and zorp\nQUILLHAVEN rows\nwintr aple\n");

  // On the no-misspellings screen too: the files after it are not checked.
  std::string clean = put("clean.txt", "the garden\n");
  run_result at_notice = run({clean, path}, {headless_snapshot, 3});
  ASSERT_FALSE(at_notice.crashed) << at_notice.error;
  EXPECT_TRUE(at_notice.terminated);
  ASSERT_EQ(at_notice.snapshots.size(), 1u);
  EXPECT_EQ(row(at_notice.snapshots[0], 12), "No misspellings for segment 1 of clean.txt.");
  EXPECT_EQ(read_file(scratch.file("summary")),
            clean + ": 0 words corrected, unchanged\n" + path + ": not checked, unchanged\n");
}

// F1 shows the plain document's own help page, plainhlp.txt (its keys
// differ from the data disk's), not help.txt.
TEST_F(plain_files_test, help_is_the_plain_documents_page) {
  write_file(program_disk.file("help.txt"), "F2 MENU@");
  write_file(program_disk.file("plainhlp.txt"), "1 to 9 pick, F8 UNDO@");
  std::string path = put("letter.txt", "teh garden\n");
  run_result r = run({path}, {key_f1, headless_snapshot, key_enter, headless_snapshot, key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_EQ(row(r.snapshots[0], 0), "1 to 9 pick, F8 UNDO");
  EXPECT_EQ(row(r.snapshots[1], 22), "teh") << "any key goes back";
  EXPECT_EQ(row(r.snapshots[1], 21), "          1 the");
}

// After the screen closes, one line a file: saved, unchanged, not saved on
// request, and not checked at all for a file the user never reached.
TEST_F(plain_files_test, the_summary_has_a_line_a_file) {
  std::string a = put("a.txt", "teh gardn\n");
  std::string b = put("b.txt", "zorp\n");
  std::string c = put("c.txt", "teh zorp\n");
  std::string d = put("d.txt", "teh\n");
  run_result r = run({a, b, c, d}, {'1', '1', key_enter, key_f4, '1', key_f2, 'n'});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  EXPECT_EQ(read_file(scratch.file("summary")), a + ": 2 words corrected, saved\n" + b +
                                                    ": 0 words corrected, unchanged\n" + c +
                                                    ": 1 word corrected, not saved (you chose to keep the file as it "
                                                    "was)\n" +
                                                    d + ": not checked, unchanged\n");
  EXPECT_EQ(read_file(a), "the garden\n");
  EXPECT_EQ(read_file(c), "teh zorp\n");

  // A name's control characters (an escape sequence) never reach the
  // terminal: they are shown as '?'.
  std::string odd = put("odd\x1B[2J.txt", "the garden\n");
  run_result named = run({odd}, {key_enter});
  ASSERT_FALSE(named.crashed) << named.error;
  EXPECT_EQ(read_file(scratch.file("summary")), work.file("odd?[2J.txt") + ": 0 words corrected, unchanged\n");

  // The power switch: no summary.
  run_result off = run({a}, {headless_power_switch});
  EXPECT_EQ(off.status, headless_power_off_status);
  EXPECT_EQ(read_file(scratch.file("summary")), "none");
}

}  // namespace
