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
#include <cstdio>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
// A hold for the next run: its first host file call of this name waits
// (platform_hold_at_file_call). Null for none.
const char* hold_at = nullptr;
int hold_notify = -1;
int hold_release = -1;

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
  if (hold_at != nullptr) platform_hold_at_file_call(hold_at, hold_notify, hold_release);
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
    hold_at = nullptr;
  }

  std::string put(const std::string& name, const std::string& bytes) {
    std::string path = work.file(name);
    write_file(path, bytes);
    return path;
  }


 public:
  run_result run(std::vector<std::string> paths, std::vector<int> keys) {
    plain_paths = std::move(paths);
    setup.keys = std::move(keys);
    return run_program(plain_entry, setup);
  }
};

// A whole-program run in a process of its own that stops at its first host
// file call named call, so that another run can meet it there: start()
// returns once it is held (with the held process's id), release() lets it
// go on, finish() waits for it and gives its exit status (100 when it did
// not end by terminating: killed, say).
class held_run {
 public:
  held_run(plain_files_test* test, std::vector<std::string> paths, std::vector<int> keys, const char* call)
      : test_(test), paths_(std::move(paths)), keys_(std::move(keys)), call_(call) {}
  ~held_run() {
    for (int fd : {notify_[0], notify_[1], release_[0], release_[1]})
      if (fd >= 0) close(fd);
    if (helper_ > 0) finish();
  }
  held_run(const held_run&) = delete;
  held_run& operator=(const held_run&) = delete;

  bool start() {
    if (pipe(notify_) != 0 || pipe(release_) != 0) return false;
    hold_at = call_;
    hold_notify = notify_[1];
    hold_release = release_[0];
    helper_ = fork();
    if (helper_ == 0) {
      run_result r = test_->run(paths_, keys_);
      _exit(r.terminated && !r.crashed ? r.status : 100);
    }
    hold_at = nullptr;
    pollfd p{notify_[0], POLLIN, 0};
    if (poll(&p, 1, 60000) != 1) return false;
    return read(notify_[0], &held_, sizeof held_) == static_cast<ssize_t>(sizeof held_);
  }
  void release() { (void)!write(release_[1], "r", 1); }
  pid_t held_process() const { return held_; }
  int finish() {
    int status = 0;
    while (waitpid(helper_, &status, 0) < 0 && errno == EINTR) {
    }
    helper_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  }

 private:
  plain_files_test* test_;
  std::vector<std::string> paths_;
  std::vector<int> keys_;
  const char* call_;
  int notify_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t helper_ = -1;
  pid_t held_ = 0;
};

// The keys that put "the" for the first misspelling, "teh", with OK.
// teh corrected as the file's last misspelling saves the file at once.
std::vector<int> fix_teh(std::vector<int> after = {}) {
  std::vector<int> keys = {key_del, key_del, key_del, 't', 'h', 'e', key_f4};
  keys.insert(keys.end(), after.begin(), after.end());
  return keys;
}

std::vector<int> snapshot_then(std::vector<int> keys) {
  keys.insert(keys.begin(), headless_snapshot);
  return keys;
}

// The temporary files of a run in dir: the names that start with a dot.
std::vector<std::string> temporary_files(const std::string& dir) {
  std::vector<std::string> out;
  for (const std::string& name : names_in(dir))
    if (name[0] == '.') out.push_back(name);
  return out;
}

std::string row(const screen_image& s, int r) {
  std::string text = s.row(r);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// An offered word's field: black on cyan, the field's colours reversed.
constexpr uint8_t attr_selected = 0x30;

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

// Words holding letters from 0x80 up are looked up whole in the exact-form
// table (the fixture's holds café, naïve and łódź), never in pieces; UTF-8
// shows as one cell a character (two for a wide one), its code page glyph
// or the character itself.
TEST_F(plain_files_test, utf8_words_are_passed_over_whole_and_shown_as_one_cell) {
  std::string text =
      "caf\xC3\xA9 and na\xC3\xAFve \xE2\x80\x9Cteh\xE2\x80\x9D \xC5\x82\xC3\xB3" "d\xC5\xBA "
      "\xF0\x9F\x98\x80 zorp\n";
  std::string path = put("letter.txt", text);
  run_result r = run({path}, {headless_snapshot, key_del, key_del, key_del, 't', 'h', 'e', key_f4,
                              headless_snapshot, key_f4});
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

// A word and a file name holding letters from 0x80 up are shown as their
// characters, not as their bytes' glyphs: the field, the numbered
// suggestions, LOOK-UP's list and row 20's name (control characters and
// bytes that are not UTF-8 there as '?'); a digit and LOOK-UP each take a
// UTF-8 suggestion whole. The suggesters read ASCII words only, so a word
// holding such letters is offered nothing rather than the suggestions for a
// piece of it (caf of cafè).
TEST_F(plain_files_test, utf8_words_and_names_are_their_characters_on_every_row) {
  const std::string cafe_grave = "caf\xC3\xA8", lodz = "\xC5\x82\xC3\xB3" "dz";
  std::string text = "the naive and cafe, " + cafe_grave + " " + lodz + "\n";
  std::string path = put("caf\xC3\xA8-\xC5\x82\x1B\xFF.txt", text);
  run_result r = run({path}, {headless_snapshot, '1', key_f3, headless_snapshot, key_enter, headless_snapshot, key_f4,
                              headless_snapshot, key_f3, headless_snapshot, key_esc, key_f4, headless_snapshot,
                              key_f2, 'y'});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 6u);
  // Row by row, the cells from a column, each a character as the terminal
  // draws it, and the first cell's attribute.
  struct cells {
    int snapshot, row, col;
    std::u32string shown;
    uint8_t attr;
  } expected[] = {
      {0, 20, 2, U" caf\u00E8-\u0142??.txt, line 1 ==", attr_cyan},
      {0, 21, 10, U"1 na\u00EFve  ", attr_yellow},
      {1, 21, 10, U"caf\u00E9 ", attr_red_mark},
      {2, 22, 1, U"af\u00E9 ", attr_selected},  // LOOK-UP's pick stands selected
      {3, 22, 0, U"caf\u00E8 ", attr_red_mark},
      {3, 21, 0, std::u32string(80, U' '), attr_cyan},
      {4, 21, 10, U"No suggestions found.", attr_cyan},
      {5, 22, 0, U"\u0142\u00F3dz ", attr_red_mark},
  };
  for (const cells& c : expected) {
    const screen_image& s = r.snapshots[static_cast<size_t>(c.snapshot)];
    for (size_t i = 0; i < c.shown.size(); ++i) {
      const int col = c.col + static_cast<int>(i);
      EXPECT_EQ(s.shown(c.row, col), c.shown[i]) << c.snapshot << ": " << c.row << "," << col;
    }
    EXPECT_EQ(s.attr(c.row, c.col), c.attr) << c.snapshot << ": " << c.row << "," << c.col;
  }
  EXPECT_EQ(read_file(path), "the na\xC3\xAFve and caf\xC3\xA9, " + cafe_grave + " " + lodz + "\n");
}

// A Latin-1 line's word stands in the field as its characters (UTF-8, as
// the dictionaries spell it), and what goes back into the line is Latin-1:
// a UTF-8 suggestion or an edited Latin-1 word alike, so the line never
// mixes the two encodings.
TEST_F(plain_files_test, a_latin1_lines_corrections_are_written_in_latin1) {
  std::string path = put("letter.txt", "the naive \xE9t\xE9 garden\n");
  run_result r = run({path}, {headless_snapshot, '1', headless_snapshot, key_right, 'x', key_f4, key_enter});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_EQ(r.snapshots[0].shown(21, 14), U'\u00EF') << "naïve offered";
  const screen_image& s = r.snapshots[1];
  const std::u32string field = U"\u00E9t\u00E9 ";
  for (size_t i = 0; i < field.size(); ++i) EXPECT_EQ(s.shown(22, static_cast<int>(i)), field[i]) << i;
  EXPECT_TRUE(r.terminated);
  EXPECT_EQ(read_file(path), "the na\xEFve \xE9x\xE9 garden\n");
}

// A name too long for row 20 is cut between characters, keeping the line
// and the rule's last cells.
TEST_F(plain_files_test, a_long_name_on_row_20_keeps_its_line) {
  std::string name;
  for (int i = 0; i < 70; ++i) name += "\xC5\x82";
  std::string path = put(name + ".txt", "teh garden\n");
  run_result r = run({path}, {headless_snapshot, key_f2});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 1u);
  const screen_image& s = r.snapshots[0];
  for (int col = 3; col < 69; ++col) EXPECT_EQ(s.shown(20, col), U'\u0142') << col;
  EXPECT_EQ(row(s, 20).substr(69), ", line 1 ==");
}

// The words of .orthova-words in the file's folder or above it are never
// offered, in their Capitalised and capital forms too.
TEST_F(plain_files_test, project_word_lists_above_the_file_are_accepted) {
  ASSERT_EQ(mkdir(work.file("docs").c_str(), 0755), 0);
  write_file(work.file(".orthova-words"), "# ours\nzorp\n");
  write_file(work.file("docs/.orthova-words"), "Blick\n");
  std::string path = put("docs/letter.txt", "teh zorp Zorp BLICK Blick blick frob\n");
  run_result r = run({path}, {headless_snapshot, key_f4, headless_snapshot, key_f4, headless_snapshot, key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_GE(r.snapshots.size(), 3u);
  EXPECT_EQ(row(r.snapshots[0], 22).substr(0, 3), "teh");
  EXPECT_EQ(row(r.snapshots[1], 22).substr(0, 5), "blick") << "a Capitalised entry accepts no lower-case form";
  EXPECT_EQ(row(r.snapshots[2], 22).substr(0, 4), "frob");
}

// Cells hold characters the PC's glyph set lacks (’ “ ” – — … €), each
// itself in one cell in the text's own colour, the current word marked
// beside them; only a control character and a byte that is not UTF-8 keep
// the green placeholder. A combining mark takes no cell of its own (é written
// as e and a combining accent is a word the fixture lacks, so marked).
TEST_F(plain_files_test, cells_hold_characters_outside_the_pcs_glyphs) {
  std::string text =
      "it\xE2\x80\x99s \xE2\x82\xAC" "5 \xE2\x80\x93 \xE2\x80\x94 \xE2\x80\xA6 teh\n"
      "\xC2\x85 \xFF e\xCC\x81 zorp\n";
  std::string path = put("letter.txt", text);
  write_file(program_disk.file("USERDICT.TXT"), "  it's  \x1A");  // it’s is checked as it's
  run_result r = run({path}, {headless_snapshot, key_f4, key_f4, key_f4});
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
      {3, 4, U'e', attr_blue_word}, {3, 5, U' ', attr_grey},        {3, 6, U'z', attr_blue_word},
  };
  for (const cell& c : cells) {
    EXPECT_EQ(s.shown(c.row, c.col), c.shown) << c.row << "," << c.col;
    EXPECT_EQ(s.attr(c.row, c.col), c.attr) << c.row << "," << c.col;
  }
  EXPECT_EQ(read_file(path), text);
}

// A word holding the typographic apostrophe is one word, looked up as if it
// held ' (isn't is in the user dictionary here), offered with ' in the edit
// field and corrected with the writer's apostrophe kept; a quote that closes
// a word still separates it.
TEST_F(plain_files_test, typographic_apostrophe_inside_a_word_is_checked_and_kept) {
  write_file(program_disk.file("USERDICT.TXT"), "  isn't  \x1A");
  std::string text = "the garden isn\xE2\x80\x99t quiet, the sky wrold\xE2\x80\x99s \xE2\x80\x98zorp\xE2\x80\x99 and\n";
  std::string path = put("letter.txt", text);
  // The word is typed whole over the selected one, its apostrophe as '.
  run_result r =
      run({path}, {headless_snapshot, 'w', 'o', 'r', 'l', 'd', '\'', 's', key_f4, headless_snapshot, key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_EQ(r.snapshots[0].row(22).substr(0, 8), "wrold's ");
  EXPECT_EQ(row(r.snapshots[1], 22).substr(0, 5), "zorp");
  // The marking covers the word as it is checked: wrold’s whole (its
  // apostrophe is cell 37), zorp without its closing quote (cell 45, the
  // quote shown as itself in the text's colour).
  for (int col : {32, 37, 38}) EXPECT_EQ(r.snapshots[0].attr(2, col), 0x9F) << col;
  EXPECT_EQ(r.snapshots[0].attr(2, 39), attr_grey);
  EXPECT_EQ(r.snapshots[1].attr(2, 44), 0x9F);
  EXPECT_EQ(r.snapshots[1].attr(2, 45), attr_grey);
  EXPECT_TRUE(r.terminated);
  std::string expected = text;
  expected.replace(expected.find("wrold"), 5, "world");
  EXPECT_EQ(read_file(path), expected);
}

// A word of irregular case that no table holds is asked of the user
// dictionary only; F6 adds it in its exact form, which a later run then
// accepts, and no other form of it.
TEST_F(plain_files_test, f6_adds_an_irregular_case_word_in_its_exact_form) {
  std::string first = put("first.txt", "the JavaScrpt garden\n");
  run_result r = run({first}, {headless_snapshot, key_f6});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_EQ(row(r.snapshots[0], 22), "JavaScrpt");
  EXPECT_NE(read_file(program_disk.file("USERDICT.TXT")).find(" JavaScrpt "), std::string::npos);

  std::string second = put("second.txt", "JavaScrpt javascrpt JAVASCRPT Javascrpt\n");
  r = run({second}, {headless_snapshot, key_f4, headless_snapshot, key_f4, headless_snapshot, key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 3u);
  EXPECT_EQ(row(r.snapshots[0], 22), "javascrpt");
  EXPECT_EQ(row(r.snapshots[1], 22), "JAVASCRPT");
  EXPECT_EQ(row(r.snapshots[2], 22), "Javascrpt");
  EXPECT_TRUE(r.terminated);
}

// A file name in UTF-8 is shown as the text is: one cell a character, its
// code page glyph (ü) or the placeholder (the en dash).
TEST_F(plain_files_test, a_utf8_file_name_is_shown_in_the_screens_glyphs) {
  std::string path = put("M\xC3\xBCller \xE2\x80\x93 notes.txt", "teh garden\n");
  run_result r = run({path}, {headless_snapshot, key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_EQ(row(r.snapshots[0], 20).substr(0, 30), "== M\x81ller \xFE notes.txt, line 1 ");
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
  run_result r = run({work.file("link.txt")}, {key_del, key_del, key_del, 't', 'h', 'e', key_f4});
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

// F6 past USERDICT.TXT's 500 words keeps the word in PERSONAL.TXT, and the
// next run accepts it; USERDICT.TXT is left as it was. (The data-disk
// document's F6 says the dictionary is full instead.)
TEST_F(plain_files_test, f6_past_five_hundred_words_keeps_the_word_in_the_personal_list) {
  std::string full = "  ";
  for (int i = 0; i < 500; ++i) {
    std::string w = "w";
    for (int n = i, k = 0; k < 3; ++k, n /= 26) w += static_cast<char>('a' + n % 26);
    full += w + "  ";
  }
  full += "\x1a";
  ASSERT_TRUE(write_file(program_disk.file("USERDICT.TXT"), full));
  std::string path = put("letter.txt", "zorbly\n");
  run_result r = run({path}, {key_f6});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_EQ(r.status, exit_status_ok);
  EXPECT_EQ(read_file(program_disk.file("PERSONAL.TXT")), "zorbly\n");
  EXPECT_EQ(read_file(program_disk.file("USERDICT.TXT")), full);
  // The next run has nothing to offer.
  r = run({path}, {});
  EXPECT_FALSE(r.ran_out);
  EXPECT_EQ(read_file(scratch.file("summary")), path + ": no misspellings, unchanged\n");

  // PERSONAL.TXT cannot be written (a directory has its name): the message
  // line says the word is known for this run only, naming no file.
  ASSERT_EQ(std::remove(program_disk.file("PERSONAL.TXT").c_str()), 0);
  ASSERT_EQ(mkdir(program_disk.file("PERSONAL.TXT").c_str(), 0755), 0);
  path = put("letter.txt", "blorpy quuxly\n");
  r = run({path}, {key_f6, headless_snapshot, key_f4});
  ASSERT_EQ(r.snapshots.size(), 1u) << r.error;
  EXPECT_EQ(row(r.snapshots[0], 23), "Your word list could not be written: the word is known for this run only.");
  EXPECT_EQ(row(r.snapshots[0], 22), "quuxly");
}

// A document of two files, one segment file each: OK ALL in the first
// reaches the second, each file is written back with its own corrections
// and keeps its mode bits, and neither gains a byte.
TEST_F(plain_files_test, two_files_ok_all_across_them) {
  std::string a = put("a.txt", "teh garden\r\nand teh sky\r\n");
  std::string b = put("b.txt", "under teh quiet sky");
  chmod(a.c_str(), 0640);
  chmod(b.c_str(), 0604);
  run_result r = run({a, b}, {key_del, key_del, key_del, 't', 'h', 'e', key_f5});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_FALSE(r.ran_out) << "b.txt, all answered by the OK ALL, asks nothing";
  EXPECT_EQ(r.status, exit_status_ok);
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
  // The clean first part and the clean third go straight on.
  run_result r = run({path}, {headless_snapshot, key_del, key_del, key_del, 't', 'h', 'e', key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  EXPECT_FALSE(r.ran_out);
  EXPECT_EQ(r.status, exit_status_ok);
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_EQ(row(r.snapshots[0], 22).substr(0, 3), "teh");
  EXPECT_EQ(row(r.snapshots[0], 2).substr(0, 4), "caf\x82");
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
  run_result r = run({path}, {headless_snapshot, key_del, key_del, key_del, 't', 'h', 'e', key_f4,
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
    run_result r = run({c.given}, {headless_snapshot, key_del, key_del, key_del, 't', 'h', 'e', key_f4,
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
  run_result r = run({a, b}, {key_del, key_del, key_del, 't', 'h', 'e', key_f4, key_f4, key_del,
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
      {{large}, large + ": the document is too large to check (64 MiB or more in all)"},
      {{good, work.file("link.txt")}, work.file("link.txt") + ": is named twice (it is the same file as " + good + ")"},
      {{binary}, binary + ": holds a zero byte at offset 3: it is not a text file"},
      {{marker},
       marker + ": holds the end-of-file byte 0x1A at offset 3, before its end: the text after it would be "
                "neither checked nor kept"},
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

// Plain files are checked with the exact-form table: a damaged one (or one
// made for another disk) stops the start like a damaged dictionary, named,
// and a damaged dictionary is not blamed on the table too.
TEST_F(plain_files_test, a_damaged_exact_form_table_stops_the_start_by_name) {
  std::string path = put("letter.txt", "the garden");
  const std::string table = program_disk.file("EXACTFRM.BIN");
  const std::string whole = read_file(table);
  ASSERT_FALSE(whole.empty());
  struct fixture {
    const char* file;
    const char* line;
  };
  const fixture cases[] = {
      {"EXACTFRM.BIN", "EXACTFRM.BIN is damaged."},
      {"MAINDICT.IDX", "MAINDICT.HUF or MAINDICT.IDX is damaged."},
  };
  for (const fixture& c : cases) {
    SCOPED_TRACE(c.file);
    std::string damaged = program_disk.file(c.file);
    std::string kept = read_file(damaged);
    write_file(damaged, kept.substr(0, kept.size() / 2));
    hooks = {dump_screen};
    run_result r = run({path}, {headless_snapshot, 'x'});
    ASSERT_FALSE(r.crashed) << r.error;
    EXPECT_EQ(r.status, exit_status_failed);
    std::string screen = read_file(hook_dir + "/screen0");  // each run is a child of its own
    EXPECT_NE(screen.find("Speller initialization failed!"), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.line), std::string::npos) << screen;
    if (std::string(c.file) != "EXACTFRM.BIN") {
      EXPECT_EQ(screen.find("EXACTFRM"), std::string::npos) << screen;
    }
    write_file(damaged, kept);
  }
  EXPECT_EQ(read_file(path), "the garden");
}

// The save itself fails at one of its steps: the reason at once, with the
// choices; F2 gives the save up (saying that the corrections are lost), the
// file stays as it was, no temporary file is left and the program ends with
// status 4.
TEST_F(plain_files_test, failed_save_keeps_the_file_and_says_so) {
  struct fault {
    const char* call;
    int error;
    const char* reason;
  } faults[] = {
      {"create", dos_error_disk_full, "the disk is full"},
      {"write", dos_error_write_protect, "the disk is write-protected"},
      {"fsync", dos_error_write_fault, "the disk failed"},
      {"keep-attributes", dos_error_access_denied, "permission denied"},
      {"rename", dos_error_write_fault, "the disk failed"},
  };
  static const fault* current;
  for (const fault& f : faults) {
    SCOPED_TRACE(f.call);
    current = &f;
    std::string path = put("letter.txt", "teh garden");
    hooks = {[] { platform_inject_named_file_fault(current->call, current->error); }, dump_screen};
    run_result r = run({path}, {headless_snapshot, key_del, key_del, key_del, 't', 'h', 'e', key_f4,
                                headless_snapshot, key_f2});
    ASSERT_FALSE(r.crashed) << r.error;
    EXPECT_EQ(r.status, exit_status_not_saved);
    EXPECT_EQ(read_file(path), "teh garden");
    std::string screen = read_file(hook_dir + "/screen0");
    EXPECT_NE(screen.find("Could not save letter.txt: " + std::string(f.reason) + "."), std::string::npos) << screen;
    EXPECT_NE(screen.find("ENTER: try again.  F3: save it elsewhere.  F2, Esc: give up (corrections lost)."),
              std::string::npos)
        << screen;
    EXPECT_EQ(names_in(work.path), std::vector<std::string>{"letter.txt"});
  }
}

// A file-size limit stops the save part-way (here the corrected text is one
// byte longer than the limit): a failed save like any other, told, with no
// temporary file left and the program still in charge. Once the limit is
// gone (the user made room), ENTER saves; F2 keeps the file as it was.
TEST_F(plain_files_test, a_file_size_limit_fails_the_save_and_enter_tries_again) {
  for (int key : {key_enter, key_f2}) {
    SCOPED_TRACE(key == key_enter ? "ENTER" : "F2");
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
    run_result r = run({path}, {headless_snapshot, key_del, key_del, key_del, 't', 'h', 'e', 'e', key_f4,
                                key_enter, headless_snapshot, key});
    ASSERT_FALSE(r.crashed) << r.error;
    EXPECT_FALSE(r.ran_out);
    EXPECT_EQ(r.status, key == key_enter ? exit_status_ok : exit_status_not_saved);
    EXPECT_EQ(read_file(path), key == key_enter ? "thee garden" : "teh garden");
    std::string screen = read_file(hook_dir + "/screen0");
    EXPECT_NE(screen.find("Could not save letter.txt: the disk is full."), std::string::npos) << screen;
    EXPECT_EQ(names_in(work.path), (std::vector<std::string>{"letter.txt"}));
  }
}

// Two checkers on one file, with the first held at the rename of its save
// (its corrected text complete in its temporary file): a second checker
// started on the file, under any of its names, is refused at once with
// status 2 and never touches the first one's temporary file; the first then
// saves every correction.
TEST_F(plain_files_test, a_second_checker_on_a_file_being_corrected_is_refused) {
  std::string path = put("letter.txt", "teh garden");
  ASSERT_EQ(link(path.c_str(), work.file("second-name.txt").c_str()), 0);
  fs::create_symlink(path, work.file("link.txt"));
  held_run first(this, {path}, fix_teh(), "rename");
  ASSERT_TRUE(first.start());
  std::vector<std::string> temps = temporary_files(work.path);
  ASSERT_EQ(temps.size(), 1u);
  std::string live = read_file(work.file(temps[0]));
  EXPECT_EQ(live, "the garden");
  for (const std::string& name : {path, work.file("second-name.txt"), work.file("link.txt")}) {
    SCOPED_TRACE(name);
    fs::remove(scratch.file("refused"));
    run_result second = run({name}, {});
    ASSERT_FALSE(second.crashed) << second.error;
    EXPECT_EQ(second.status, exit_status_refused);
    EXPECT_EQ(read_file(scratch.file("refused")), name + " is being corrected by another checker");
    EXPECT_EQ(second.final_screen.text(), std::string(24, '\n')) << "the screen never opened";
  }
  EXPECT_EQ(temporary_files(work.path), temps);
  EXPECT_EQ(read_file(work.file(temps[0])), live);
  first.release();
  EXPECT_EQ(first.finish(), exit_status_ok);
  EXPECT_EQ(read_file(path), "the garden");
  EXPECT_TRUE(temporary_files(work.path).empty());
}

// A leftover is removed only when it is a dead run's. Two files whose long
// names share the part the temporary names keep: the second checker, saving
// its own file, meets the first one's live temporary file and leaves it; a
// run killed at its rename leaves a temporary file that the next run on the
// file removes (nobody holds it locked any more).
TEST_F(plain_files_test, only_a_dead_runs_leftover_is_removed) {
  std::string shared(240, 'g');
  std::string a = put(shared + "-a.txt", "teh garden");
  std::string b = put(shared + "-b.txt", "teh sky");
  held_run first(this, {a}, fix_teh(), "rename");
  ASSERT_TRUE(first.start());
  std::vector<std::string> temps = temporary_files(work.path);
  ASSERT_EQ(temps.size(), 1u);
  run_result second = run({b}, fix_teh());
  ASSERT_FALSE(second.crashed) << second.error;
  EXPECT_EQ(second.status, exit_status_ok);
  EXPECT_EQ(read_file(b), "the sky");
  EXPECT_EQ(temporary_files(work.path), temps) << "the live run's file is kept";
  first.release();
  EXPECT_EQ(first.finish(), exit_status_ok);
  EXPECT_EQ(read_file(a), "the garden");

  write_file(a, "teh garden");
  held_run killed(this, {a}, fix_teh(), "rename");
  ASSERT_TRUE(killed.start());
  ASSERT_EQ(kill(killed.held_process(), SIGKILL), 0);
  EXPECT_EQ(killed.finish(), 100);
  EXPECT_EQ(read_file(a), "teh garden");
  ASSERT_EQ(temporary_files(work.path).size(), 1u);
  run_result next = run({a}, fix_teh());
  ASSERT_FALSE(next.crashed) << next.error;
  EXPECT_EQ(next.status, exit_status_ok);
  EXPECT_EQ(read_file(a), "the garden");
  EXPECT_TRUE(temporary_files(work.path).empty()) << "the dead run's leftover is gone";
}

// The steps of a plain file's save in their order: the text written, given
// the file's attributes and flushed before the rename, nothing written after
// the flush, and the directory flushed after the rename.
TEST_F(plain_files_test, a_save_writes_flushes_renames_and_flushes_the_directory_in_that_order) {
  std::string a = put("a.txt", "teh garden");
  std::string b = put("b.txt", "zorp");
  hooks = {[] { platform_trace_file_calls(true); },
           [] { write_file(hook_dir + "/trace", platform_file_call_trace()); }};
  run_result r = run({a, b}, snapshot_then(fix_teh({headless_snapshot, key_f4})));
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_EQ(r.status, exit_status_ok);
  std::string trace = "\n" + read_file(scratch.file("trace"));
  size_t at = 0;
  for (const std::string& step : {"\ncreate " + work.file(".a.txt.orthova~"), std::string("\nwrite\n"),
                                  "\nkeep-attributes " + a + "\n", std::string("\nfsync\n"), "\nrename " + a + "\n",
                                  "\nsync-directory " + work.path + "\n"}) {
    size_t found = trace.find(step, at);
    ASSERT_NE(found, std::string::npos) << step << " in order in:" << trace;
    at = found + step.size() - 1;
  }
  size_t flush = trace.find("\nfsync\n");
  EXPECT_EQ(trace.find("\nwrite\n", flush), std::string::npos) << "nothing is written after the flush:" << trace;
}

// Each failure is told as it is: a file that cannot be looked at just
// before the rename is a failed step (ENTER then saves), not a changed file;
// a directory that cannot be flushed after the rename is told too (the file
// holds its corrections, but they may not last a power failure): ENTER tries
// the flush again, F2 goes on with status 4.
TEST_F(plain_files_test, each_failure_is_told_as_it_is) {
  struct row {
    const char* call;
    int key;
    std::string told;
    std::string file_after;
    int status;
  } rows[] = {
      {"stat", key_enter, "Could not save letter.txt: the disk failed.", "the garden", exit_status_ok},
      {"stat", key_f2, "Could not save letter.txt: the disk failed.", "teh garden", exit_status_not_saved},
      {"sync-directory", key_enter, "letter.txt is saved, but its directory could not be flushed: the disk failed.",
       "the garden", exit_status_ok},
      {"sync-directory", key_f2, "letter.txt is saved, but its directory could not be flushed: the disk failed.",
       "the garden", exit_status_not_saved},
  };
  static const row* current;
  for (const row& c : rows) {
    SCOPED_TRACE(std::string(c.call) + (c.key == key_f2 ? ", F2" : ", ENTER"));
    current = &c;
    std::string path = put("letter.txt", "teh garden");
    hooks = {[] { platform_inject_named_file_fault(current->call, dos_error_read_fault); }, dump_screen};
    run_result r = run({path}, snapshot_then(fix_teh({headless_snapshot, c.key})));
    ASSERT_FALSE(r.crashed) << r.error;
    EXPECT_FALSE(r.ran_out);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(read_file(path), c.file_after);
    std::string screen = read_file(hook_dir + "/screen0");
    EXPECT_NE(screen.find(c.told), std::string::npos) << screen;
    EXPECT_EQ(screen.find("changed on disk"), std::string::npos) << screen;
    EXPECT_EQ(names_in(work.path), std::vector<std::string>{"letter.txt"}) << "no copy beside it, nothing left";
  }
}

// A failed save's second choice: F3 offers NAME.corrected beside the file
// (its directory takes a new file); ENTER writes exactly the corrected text
// there with the file's mode, the file stays as it was, both are named, and
// the program ends with status 4.
TEST_F(plain_files_test, f3_writes_the_corrected_text_beside_the_file) {
  std::string path = put("letter.txt", "teh garden\nand teh sky\n");
  chmod(path.c_str(), 0640);
  hooks = {[] { platform_inject_named_file_fault("rename", dos_error_write_fault); }, dump_screen, dump_screen};
  run_result r = run({path}, {headless_snapshot, key_del, key_del, key_del, 't', 'h', 'e', key_f4, key_f4,
                              key_f3, headless_snapshot, key_enter, headless_snapshot, key_enter});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_FALSE(r.ran_out);
  EXPECT_EQ(r.status, exit_status_not_saved);
  EXPECT_EQ(read_file(path), "teh garden\nand teh sky\n");
  std::string copy = path + ".corrected";
  EXPECT_EQ(read_file(copy), "the garden\nand teh sky\n");
  EXPECT_EQ(times_of(copy).mode, 0640u);
  std::string entry = read_file(hook_dir + "/screen0");
  EXPECT_NE(entry.find("Write the corrected text of letter.txt to:"), std::string::npos) << entry;
  EXPECT_NE(entry.find(copy), std::string::npos) << entry;
  std::string notice = read_file(hook_dir + "/screen1");
  EXPECT_NE(notice.find("letter.txt is kept as it was."), std::string::npos) << notice;
  EXPECT_NE(notice.find("The corrected text is in " + copy + "."), std::string::npos) << notice;
  EXPECT_EQ(names_in(work.path), (std::vector<std::string>{"letter.txt", "letter.txt.corrected"}));
}

// When the file's directory takes no new file (here it became read-only
// after the start), F3 offers NAME.corrected in the home directory.
TEST_F(plain_files_test, f3_offers_the_home_directory_when_the_files_own_cannot_take_it) {
  temp_dir home;
  if (geteuid() == 0) {
    as_nobody = true;
    chmod(scratch.path.c_str(), 0777);
    // The program disk gets the user's word list: nobody's to write.
    for (const auto& e : fs::recursive_directory_iterator(program_disk.path))
      (void)!chown(e.path().c_str(), nobody, nobody);
    ASSERT_EQ(chown(program_disk.path.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown(work.path.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown(home.path.c_str(), nobody, nobody), 0);
  }
  std::string path = put("letter.txt", "teh garden");
  chmod(path.c_str(), 0666);
  static std::string dir;
  dir = work.path;
  std::string old_home = getenv("HOME") != nullptr ? getenv("HOME") : "";
  setenv("HOME", home.path.c_str(), 1);
  hooks = {[] { chmod(dir.c_str(), 0555); }, dump_screen};
  run_result r = run({path}, snapshot_then(fix_teh({headless_snapshot, key_f3, key_enter, key_enter})));
  setenv("HOME", old_home.c_str(), 1);
  chmod(work.path.c_str(), 0755);
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_FALSE(r.ran_out) << read_file(scratch.file("refused")) << r.final_screen.text();
  EXPECT_EQ(r.status, exit_status_not_saved);
  std::string screen = read_file(hook_dir + "/screen0");
  EXPECT_NE(screen.find("Could not save letter.txt: permission denied."), std::string::npos) << screen;
  EXPECT_EQ(read_file(path), "teh garden");
  EXPECT_EQ(read_file(home.file("letter.txt.corrected")), "the garden");
  EXPECT_EQ(times_of(home.file("letter.txt.corrected")).mode, 0666u) << "the file's own mode";
}

// A full disk (here a file-size limit, which no file of the corrected
// text's size passes): F3 offers the home directory, and once the limit is
// gone the copy is written there.
TEST_F(plain_files_test, f3_offers_the_home_directory_when_the_disk_is_full) {
  temp_dir home;
  std::string path = put("letter.txt", "teh garden");
  std::string old_home = getenv("HOME") != nullptr ? getenv("HOME") : "";
  setenv("HOME", home.path.c_str(), 1);
  hooks = {[] {
             struct rlimit limit {5, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &limit);
           },
           [] {
             struct rlimit none {RLIM_INFINITY, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &none);
             dump_screen();
           }};
  run_result r = run({path}, snapshot_then(fix_teh({key_f3, headless_snapshot, key_enter, key_enter})));
  setenv("HOME", old_home.c_str(), 1);
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_FALSE(r.ran_out);
  EXPECT_EQ(r.status, exit_status_not_saved);
  std::string screen = read_file(hook_dir + "/screen0");
  EXPECT_NE(screen.find(home.file("letter.txt.corrected")), std::string::npos) << screen;
  EXPECT_EQ(read_file(path), "teh garden");
  EXPECT_EQ(read_file(home.file("letter.txt.corrected")), "the garden");
  EXPECT_EQ(names_in(work.path), std::vector<std::string>{"letter.txt"});
}

// A name the user types that something already has is never written over:
// the reason names it, and the choices come back; giving up then loses the
// corrections, as the choices say.
TEST_F(plain_files_test, f3_never_writes_over_a_name_that_is_taken) {
  std::string path = put("letter.txt", "teh garden");
  std::string taken = put("taken.txt", "keep me");
  hooks = {[] { platform_inject_named_file_fault("create", dos_error_disk_full); }, dump_screen};
  std::vector<int> keys = {key_f3};
  for (size_t i = 0; i < (path + ".corrected").size(); ++i) keys.push_back(key_backspace);
  for (char c : taken) keys.push_back(c);
  keys.insert(keys.end(), {key_enter, headless_snapshot, key_f2});
  run_result r = run({path}, snapshot_then(fix_teh(keys)));
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_FALSE(r.ran_out);
  EXPECT_EQ(r.status, exit_status_not_saved);
  EXPECT_EQ(read_file(taken), "keep me");
  EXPECT_EQ(read_file(path), "teh garden");
  std::string screen = read_file(hook_dir + "/screen0");
  EXPECT_NE(screen.find("something else has the name " + taken + "."), std::string::npos) << screen;
  EXPECT_NE(screen.find("F2, Esc: give up (corrections lost)."), std::string::npos) << screen;
  EXPECT_EQ(names_in(work.path), (std::vector<std::string>{"letter.txt", "taken.txt"}));
}

// Names of 246 to 255 bytes: the file is checked and saved in place (the
// temporary file's name fits), and a copy beside a file that changed
// underneath gets a name that fits, holding exactly the corrected text with
// the file's mode.
TEST_F(plain_files_test, long_names_are_saved_and_their_copies_fit) {
  for (size_t length : {246u, 250u, 255u}) {
    SCOPED_TRACE(length);
    std::string name = std::string(length - 4, 'n') + ".txt";
    std::string path = put(name, "teh garden");
    run_result r = run({path}, fix_teh());
    ASSERT_FALSE(r.crashed) << r.error;
    EXPECT_EQ(r.status, exit_status_ok);
    EXPECT_EQ(read_file(path), "the garden");
    EXPECT_EQ(names_in(work.path), std::vector<std::string>{name});

    static std::string changed;
    changed = put(name, "teh garden");
    chmod(changed.c_str(), 0604);
    hooks = {[] { write_file(changed, "changed elsewhere"); }};
    r = run({changed}, snapshot_then(fix_teh({key_enter})));
    hooks.clear();
    ASSERT_FALSE(r.crashed) << r.error;
    EXPECT_EQ(r.status, exit_status_not_saved);
    std::string copy = (name.size() + 10 <= 255 ? name : name.substr(0, 245)) + ".corrected";
    EXPECT_EQ(read_file(work.file(copy)), "the garden");
    EXPECT_EQ(times_of(work.file(copy)).mode, 0604u);
    std::vector<std::string> both = {name, copy};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(names_in(work.path), both);
    fs::remove(work.file(copy));
    fs::remove(path);
  }
}

// A file of several loads, corrected in its first load: after F2 the
// question comes at once; yes writes the correction with the rest of the
// file as it was, no keeps the file as it was. A failure of the stream in a
// later load (the disk full there) offers the choices at once: ENTER saves
// every correction, F3 writes them all to the copy and keeps the file, F2
// gives them up and ends the file's check.
TEST_F(plain_files_test, a_file_of_several_loads_streams_its_corrections) {
  std::string text = "teh garden\n";
  while (text.size() < 12000) text += "the garden keeps its rows\n";
  text += "and teh sky\n";
  while (text.size() < 30000) text += "under the quiet bean rows\n";
  std::string first_fixed = text;
  first_fixed.replace(first_fixed.find("teh"), 3, "the");
  std::string both_fixed = first_fixed;
  both_fixed.replace(both_fixed.find("teh"), 3, "the");
  struct row {
    const char* what;
    std::vector<int> keys;
    std::string file, copy;
    int status;
  } rows[] = {
      {"F2, yes", fix_teh({key_f2, headless_snapshot, 'y'}), first_fixed, "", exit_status_ok},
      {"F2, no", fix_teh({key_f2, headless_snapshot, 'n'}), text, "", exit_status_ok},
      // The later loads have no misspellings: ENTER after each.
      {"a failure, ENTER", fix_teh(snapshot_then(fix_teh({headless_snapshot, key_enter, key_enter, key_enter}))),
       both_fixed, "", exit_status_ok},
      {"a failure, F3",
       fix_teh(snapshot_then(fix_teh({headless_snapshot, key_f3, key_enter, key_enter, key_enter, key_enter}))), text,
       both_fixed, exit_status_not_saved},
      // Given up, the file's later loads are not shown: they could not be saved either.
      {"a failure, F2", fix_teh(snapshot_then(fix_teh({headless_snapshot, key_f2}))), text, "",
       exit_status_not_saved},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    std::string path = put("long.txt", text);
    bool failing = std::string(c.what).starts_with("a failure");
    if (failing) hooks = {[] { platform_inject_named_file_fault("write", dos_error_disk_full); }, dump_screen};
    else hooks = {dump_screen};
    run_result r = run({path}, c.keys);
    ASSERT_FALSE(r.crashed) << r.error;
    EXPECT_FALSE(r.ran_out) << r.final_screen.text();
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(read_file(path) == c.file);
    if (!c.copy.empty()) {
      EXPECT_TRUE(read_file(path + ".corrected") == c.copy);
    }
    std::string screen = read_file(hook_dir + "/screen0");
    std::string told = failing ? "Could not save long.txt: the disk is full." : "Save changes? (Y or N)";
    EXPECT_NE(screen.find(told), std::string::npos) << screen;
    fs::remove(path + ".corrected");
    EXPECT_EQ(names_in(work.path), std::vector<std::string>{"long.txt"});
  }
}

// The save's memory: a 60 MiB file corrected in its first load and saved
// after F2 takes no more than the file and 16 MB (the corrected text is
// streamed to the disk, never built in memory, and the question comes
// before anything more is read). The file is written and compared in
// blocks, so that the test's own process stays small.
TEST_F(plain_files_test, a_60_mib_save_takes_the_file_and_16_mb_at_most) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own memory would be measured";
#endif
  constexpr size_t size = 60u * 1024 * 1024;
  std::string path = work.file("big.txt");
  std::string block;
  while (block.size() < 65536) block += "the garden keeps its rows\n";
  block.resize(65536);
  block.back() = '\n';
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("teh zorp ", out);
    for (size_t written = 9; written < size; written += block.size())
      std::fwrite(block.data(), 1, std::min(block.size(), size - written), out);
    std::fclose(out);
  }
  ASSERT_EQ(fs::file_size(path), size);
  // F2 at zorp, the second misspelling of the first load.
  run_result r = run({path}, fix_teh({key_f2, 'y'}));
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_FALSE(r.ran_out);
  EXPECT_EQ(r.status, exit_status_ok);
  struct rusage usage {};
  getrusage(RUSAGE_CHILDREN, &usage);
  long peak_kib = usage.ru_maxrss;
  EXPECT_LE(peak_kib * 1024, static_cast<long>(size) + 16'000'000L) << "peak " << peak_kib << " KiB";

  std::FILE* in = std::fopen(path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::string got(65536, '\0');
  ASSERT_EQ(std::fread(got.data(), 1, 9, in), 9u);
  EXPECT_EQ(got.substr(0, 9), "the zorp ");
  size_t total = 9;
  bool same = true;
  for (size_t n; (n = std::fread(got.data(), 1, got.size(), in)) > 0; total += n)
    same = same && std::memcmp(got.data(), block.data(), n) == 0;
  std::fclose(in);
  EXPECT_TRUE(same);
  EXPECT_EQ(total, size);
  EXPECT_EQ(names_in(work.path), std::vector<std::string>{"big.txt"});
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
                              '1', '1'});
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

// The offered word stands selected: the first letter typed replaces it
// whole, while a key that moves or deletes drops the selection and then
// edits in place as in any field (so a letter changed in place costs what
// it did). Up gives the offered word back, selected; a field emptied by
// Backspace stays empty. F1 and Ins keep the selection, a pick from LOOK-UP
// is selected, and a digit picks after typing as before.
TEST_F(plain_files_test, the_offered_word_is_selected_and_typing_replaces_it) {
  struct field_case {
    const char* what;
    std::vector<int> keys;   // on "teh", before the snapshot
    const char* field;       // row 22 then
    int cursor;              // the marked cell's column
    bool selected;
    std::vector<int> answer; // after the snapshot; gardn is then kept with F4
    const char* file;
  } rows[] = {
      {"as offered", {}, "teh", 0, true, {key_f4}, "teh gardn\n"},
      {"a word typed over it replaces it", {'t', 'h', 'e', 's', 'e'}, "these", 5, false, {key_f4}, "these gardn\n"},
      {"Right, then a letter overwrites in place", {key_right, 'x'}, "txh", 2, false, {key_f4}, "txh gardn\n"},
      {"Right, Ins, then a letter goes in", {key_right, key_ins, 'x'}, "txeh", 2, false, {key_f4}, "txeh gardn\n"},
      {"Left at the start drops it and stays", {key_left, 'T'}, "Teh", 1, false, {key_f4}, "Teh gardn\n"},
      {"Home", {key_home, 'T'}, "Teh", 1, false, {key_f4}, "Teh gardn\n"},
      {"End, then a letter appends", {key_end, 's'}, "tehs", 4, false, {key_f4}, "tehs gardn\n"},
      {"Del takes the first letter", {key_del, 'x'}, "xh", 1, false, {key_f4}, "xh gardn\n"},
      {"Backspace at the start takes nothing", {key_backspace, 'x'}, "xeh", 1, false, {key_f4}, "xeh gardn\n"},
      {"emptied by Backspace it stays empty", {'z', key_backspace}, "", 0, false, {key_f4}, " gardn\n"},
      {"Up gives the word back", {'z', 'z', key_up}, "teh", 0, true, {'t', 'o', 'e', key_f4}, "toe gardn\n"},
      {"Up after an edit in place", {key_del, key_up}, "teh", 0, true, {key_f4}, "teh gardn\n"},
      {"Ins keeps it", {key_ins}, "teh", 0, true, {'a', key_f4}, "a gardn\n"},
      {"F1 keeps it", {key_f1, key_enter}, "teh", 0, true, {'a', key_f4}, "a gardn\n"},
      {"LOOK-UP's pick is selected", {key_f3, key_enter}, "the", 0, true, {'x', key_f4}, "x gardn\n"},
      {"a digit still picks after typing", {'z'}, "z", 1, false, {'1'}, "the gardn\n"},
  };
  for (const field_case& r : rows) {
    SCOPED_TRACE(r.what);
    std::string path = put("letter.txt", "teh gardn\n");
    std::vector<int> keys = r.keys;
    keys.push_back(headless_snapshot);
    keys.insert(keys.end(), r.answer.begin(), r.answer.end());
    keys.push_back(key_f4);
    run_result run_r = run({path}, keys);
    ASSERT_FALSE(run_r.crashed) << run_r.error;
    EXPECT_TRUE(run_r.terminated);
    EXPECT_FALSE(run_r.ran_out);
    ASSERT_EQ(run_r.snapshots.size(), 1u);
    const screen_image& s = run_r.snapshots[0];
    EXPECT_EQ(row(s, 22), r.field);
    // The cursor's cell is marked as ever; the rest of the word shows
    // whether it is selected.
    EXPECT_EQ(s.attr(22, r.cursor), attr_red_mark);
    for (int col = 0; col < static_cast<int>(std::strlen(r.field)); ++col) {
      const uint8_t expected = col == r.cursor ? attr_red_mark : r.selected ? attr_selected : attr_cyan;
      EXPECT_EQ(s.attr(22, col), expected) << col;
    }
    EXPECT_EQ(read_file(path), r.file);
  }

  // On a monochrome display the selected word is black on grey, as the
  // cursor's cell is there.
  setup.monochrome = true;
  std::string path = put("letter.txt", "teh gardn\n");
  run_result mono = run({path}, {headless_snapshot, 'x', headless_snapshot, key_f2});
  ASSERT_FALSE(mono.crashed) << mono.error;
  EXPECT_TRUE(mono.terminated);
  ASSERT_EQ(mono.snapshots.size(), 2u);
  for (int col = 0; col < 3; ++col) EXPECT_EQ(mono.snapshots[0].attr(22, col), attr_mono_mark) << col;
  EXPECT_EQ(row(mono.snapshots[1], 22), "x");
  EXPECT_EQ(mono.snapshots[1].attr(22, 0), attr_cyan);
}

// A word longer than the data disk's LOOK-UP takes (16 characters) is
// looked up whole: the suggestions for its first 16 letters alone
// (internationalize) would go in place of all of it.
TEST_F(plain_files_test, a_long_word_is_looked_up_whole) {
  write_file(program_disk.file("USERDICT.TXT"), "  internationalization  internationalize  \x1A");
  std::string path = put("long.txt", "the internationalizaton\n");
  run_result r = run({path}, {headless_snapshot, '1'});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_EQ(row(r.snapshots[0], 21), "                     1 internationalization");
  EXPECT_EQ(read_file(path), "the internationalization\n");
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
  EXPECT_EQ(row(r.snapshots[4], 23), "Nothing to undo in this file.");
  EXPECT_EQ(row(r.snapshots[4], 22), "teh");
  EXPECT_EQ(read_file(path), text);
  EXPECT_TRUE(same_times(before, times_of(path)));
  EXPECT_EQ(read_file(scratch.file("summary")), path + ": 0 words corrected, unchanged\n");
}

// The file's last answer saves it at once, with no stop after its words,
// and the next file follows straight away.
TEST_F(plain_files_test, the_last_answer_saves_the_file_without_a_stop) {
  std::string a = put("a.txt", "teh gardn\n");
  std::string b = put("b.txt", "zorp garden\n");
  run_result r = run({a, b}, {'1', '1', headless_snapshot, key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  EXPECT_FALSE(r.ran_out);
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_EQ(row(r.snapshots[0], 22), "zorp") << "b.txt's first word, no stop after a.txt";
  EXPECT_EQ(read_file(a), "the garden\n");
  EXPECT_EQ(read_file(scratch.file("summary")),
            a + ": 2 words corrected, saved\n" + b + ": 0 words corrected, unchanged\n");
}

// F8 reaches back into the file's earlier parts (a file over 8,192 bytes is
// corrected in parts): the earlier part is read again from the file as it
// was, its corrected text already written out is cut off, and its word is
// offered again; the later parts are checked again after it. An OK ALL's
// later places in later parts come back with it. The saved bytes hold
// exactly the answers given last.
TEST_F(plain_files_test, undo_reaches_back_across_the_parts_of_a_file) {
  const auto padded = [](std::string text, size_t to) {
    while (text.size() < to) text += "the garden keeps its rows\n";
    return text;
  };
  // Three parts: teh in each, gardn in the second.
  const std::string three = padded(padded(padded("teh garden\n", 9000) + "and teh gardn\n", 18000) + "teh sky\n", 20000);
  // Three parts, the second without a misspelling.
  const std::string clean_middle = padded(padded("teh garden\n", 9000) + "the sky\n", 18000) + "teh sky\n";
  const auto fixed = [](std::string text, std::vector<std::pair<std::string, std::string>> changes) {
    size_t from = 0;
    for (const auto& [old_word, new_word] : changes) {
      from = text.find(old_word, from);
      text.replace(from, old_word.size(), new_word);
      from += new_word.size();
    }
    return text;
  };
  const std::vector<int> the = {key_del, key_del, key_del, 't', 'h', 'e'};
  const auto keys = [&](std::vector<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct row_case {
    const char* what;
    std::string text;
    std::vector<int> keys;
    std::string offered;  // row 22 after F8
    std::string saved;
    const char* summary;
  } rows[] = {
      // teh fixed in part 1, teh accepted in part 2; at gardn F8 twice: the
      // second reaches part 1. Answered again as yes.
      {"a pick in an earlier part", three,
       keys({{'1', key_f4, key_f8, key_f8, headless_snapshot}, {key_del, key_del, key_del, 'y', 'e', 's', key_f4},
             {key_f4, '1', key_f4}}),
       "teh", fixed(three, {{"gardn", "garden"}}).replace(0, 3, "yes"), "2 words corrected, saved"},
      // The same taken back and the word accepted: the part written out
      // before is not in the file.
      {"accepted as it stood instead", three,
       keys({{'1', key_f4, key_f8, key_f8, headless_snapshot, key_f4}, {key_f4, '1', key_f4}}), "teh",
       fixed(three, {{"gardn", "garden"}}), "1 word corrected, saved"},
      // OK ALL in part 1 changed the teh of parts 2 and 3 too; F8 at gardn
      // takes all three back, and each is offered again.
      {"an OK ALL's later parts", three,
       keys({the, {key_f5, key_f8, headless_snapshot, key_f4}, {key_f4, '1'}, {key_f4}}), "teh",
       fixed(three, {{"gardn", "garden"}}), "1 word corrected, saved"},
      // Back in part 1, then F2 in part 2: part 1 as answered last, the
      // rest as it was.
      {"F2 after going back", three,
       keys({{'1', key_f4, key_f8, key_f8, headless_snapshot}, {key_del, key_del, key_del, 'y', 'e', 's', key_f4},
             {key_f2, 'y'}}),
       "teh", std::string(three).replace(0, 3, "yes"), "1 word corrected, saved"},
      // Everything taken back, then Ctrl-C: the file is unchanged, so it
      // ends at once, and the text written out for part 1 goes with its
      // temporary file.
      {"all taken back, then Ctrl-C", three, {'1', key_f8, headless_snapshot, 3}, "teh", three,
       "0 words corrected, unchanged"},
      // Past a part without misspellings, which asked nothing.
      {"across a part without misspellings", clean_middle, {'1', key_f8, headless_snapshot, key_f4, key_f4}, "teh",
       clean_middle, "0 words corrected, unchanged"},
  };
  for (const row_case& c : rows) {
    SCOPED_TRACE(c.what);
    std::string path = put("long.txt", c.text);
    run_result r = run({path}, c.keys);
    ASSERT_FALSE(r.crashed) << r.error;
    EXPECT_TRUE(r.terminated);
    EXPECT_FALSE(r.ran_out) << r.final_screen.text();
    ASSERT_EQ(r.snapshots.size(), 1u);
    EXPECT_EQ(row(r.snapshots[0], 22), c.offered);
    EXPECT_EQ(row(r.snapshots[0], 23), "Undone.");
    EXPECT_NE(row(r.snapshots[0], 20).find("line 1 "), std::string::npos) << row(r.snapshots[0], 20);
    EXPECT_EQ(r.snapshots[0].attr(2, 0), 0x9F) << "the first teh is the current word again";
    EXPECT_TRUE(read_file(path) == c.saved);
    EXPECT_EQ(read_file(scratch.file("summary")), path + ": " + c.summary + "\n");
    EXPECT_EQ(names_in(work.path), std::vector<std::string>{"long.txt"}) << "no temporary file left";
  }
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
  run_result first = run({path}, {key_f6, key_f4});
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
// after it) is taken back all the same: its word leaves USERDICT.TXT and
// the other checker's word stays.
TEST_F(plain_files_test, undoing_an_add_keeps_the_words_added_after_it) {
  static std::string dict;
  dict = program_disk.file("USERDICT.TXT");
  std::string path = put("letter.txt", "zorp garden zorp teh\n");
  hooks = {[] { write_file(dict, read_file(dict) == "  zorp  \x1A" ? "  zorp  other  \x1A" : "unexpected"); },
           note_screen};
  run_result r = run({path}, {key_f6, headless_snapshot, key_f8, headless_snapshot, key_f2});
  ASSERT_FALSE(r.crashed) << r.error;
  std::string screen = read_file(hook_dir + "/screen0");
  EXPECT_EQ(screen_row(screen, 23), "Undone.") << screen;
  EXPECT_EQ(screen_row(screen, 22), "zorp");
  EXPECT_EQ(read_file(dict), "  other  \x1A");
}

// An add in an earlier part: going back past it to a later answer keeps
// the word in USERDICT.TXT once (the answers before the undone one are not
// added again); taking the add itself back leaves the file as it was.
TEST_F(plain_files_test, undo_across_parts_takes_an_add_back_once) {
  static std::string dict;
  dict = program_disk.file("USERDICT.TXT");
  std::string text = "zorp teh garden\n";
  while (text.size() < 10000) text += "the garden keeps its rows\n";
  text += "gardn\n";
  std::string path = put("long.txt", text);
  hooks = {[] {
             write_file(hook_dir + "/dict0", read_file(dict));
             note_screen();
           },
           [] {
             write_file(hook_dir + "/dict1", read_file(dict));
             note_screen();
           }};
  run_result r = run({path}, {key_f6, '1', key_f8, headless_snapshot, key_f8, headless_snapshot, key_f4, key_f4, '1'});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_FALSE(r.ran_out);
  EXPECT_EQ(screen_row(read_file(hook_dir + "/screen0"), 22), "teh");
  EXPECT_EQ(screen_row(read_file(hook_dir + "/screen1"), 22), "zorp");
  EXPECT_EQ(read_file(hook_dir + "/dict0"), "  zorp  \x1A");
  EXPECT_EQ(read_file(hook_dir + "/dict1"), "  \x1A");
  EXPECT_EQ(read_file(dict), "  \x1A");
  std::string expected = text;
  expected.replace(expected.rfind("gardn"), 5, "garden");
  EXPECT_TRUE(read_file(path) == expected);
}

// A replacement that did not fit the part (the memory notice, once) is
// refused again, silently, when an undo gives the part's answers again.
TEST_F(plain_files_test, undo_gives_a_refused_replacement_again_without_its_notice) {
  std::string text;
  for (int i = 0; i < 22; ++i) text += "zorp\n";
  while (text.size() < 8190) text += "the garden keeps its rows\n";
  text.resize(8189);
  text += "\n";
  std::string path = put("full.txt", text);
  // Thirty letters for four: the 20th no longer fits the 8,704 bytes.
  std::vector<int> keys;
  for (int i = 0; i < 20; ++i) {
    keys.insert(keys.end(), {key_del, key_del, key_del, key_del});
    for (char c : std::string("abcdefghijklmnopqrstuvwxyzabcd")) keys.push_back(c);
    keys.push_back(key_f4);
  }
  // The 21st accepted as it stands, then taken back at the 22nd.
  keys.insert(keys.end(), {headless_snapshot, key_enter, key_f4, key_f8, headless_snapshot, key_f2, 'n'});
  run_result r = run({path}, keys);
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_FALSE(r.ran_out) << r.final_screen.text();
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_EQ(row(r.snapshots[0], 21), "Text buffer memory limit exceeded.");
  EXPECT_EQ(row(r.snapshots[1], 23), "Undone.");
  EXPECT_EQ(row(r.snapshots[1], 22), "zorp");
  EXPECT_TRUE(read_file(path) == text);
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

  // A clean file before it asks nothing: the first key is the next file's.
  std::string clean = put("clean.txt", "the garden\n");
  std::string after = put("after.txt", "the garden\n");
  put("letter.txt", letter_text);
  run_result past_clean = run({clean, path, after}, {headless_snapshot, 3});
  ASSERT_FALSE(past_clean.crashed) << past_clean.error;
  EXPECT_TRUE(past_clean.terminated);
  ASSERT_EQ(past_clean.snapshots.size(), 1u);
  EXPECT_EQ(row(past_clean.snapshots[0], 22), "teh");
  EXPECT_EQ(read_file(scratch.file("summary")), clean + ": no misspellings, unchanged\n" + path +
                                                    ": 0 words corrected, unchanged\n" + after +
                                                    ": not checked, unchanged\n");
}

// Ctrl-C leaves from every screen of the correction as F2 does there: from
// LOOK-UP and the help page as from the correction screen, and on the save
// question, the choices after a failed save, the name of a file for the
// corrected text and the notice of a file changed underneath it answers as
// F2 does (no, give up, back, go on).
TEST_F(plain_files_test, ctrl_c_leaves_from_every_screen_as_f2_does) {
  constexpr int ctrl_c = 3;
  static std::string path;
  const std::string corrected = "the garden,\nthe gardn and zorp\nQUILLHAVEN rows\nwintr aple\n";
  const std::string elsewhere = "changed elsewhere\n";
  const hook_fn failing_save = [] { platform_inject_named_file_fault("create", dos_error_disk_full); };
  const hook_fn changed_underneath = [] { write_file(path, "changed elsewhere\n"); };
  struct row {
    const char* screen;
    std::vector<int> keys;
    hook_fn hook;  // at the script's first step, when given
    const std::string& file_after;
    int status;
  } rows[] = {
      {"LOOK-UP, nothing changed", {key_f3, ctrl_c}, nullptr, letter_text, exit_status_ok},
      {"LOOK-UP after a correction asks", {'1', key_f3, ctrl_c, 'y'}, nullptr, corrected, exit_status_ok},
      {"the help page", {key_f1, ctrl_c}, nullptr, letter_text, exit_status_ok},
      {"the save question waits for Y or N", {'1', ctrl_c, ctrl_c, 'y'}, nullptr, corrected, exit_status_ok},
      {"a failed save is given up", {'1', ctrl_c, 'y', ctrl_c}, failing_save, letter_text, exit_status_not_saved},
      {"the file name goes back to the choices", {'1', ctrl_c, 'y', key_f3, ctrl_c, ctrl_c}, failing_save,
       letter_text, exit_status_not_saved},
      {"the notice of a file changed underneath", {'1', ctrl_c, 'y', ctrl_c}, changed_underneath, elsewhere,
       exit_status_not_saved},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.screen);
    path = put("letter.txt", letter_text);
    std::remove((path + ".corrected").c_str());
    hooks.clear();
    std::vector<int> keys = r.keys;
    if (r.hook != nullptr) {
      hooks = {r.hook};
      keys.insert(keys.begin(), headless_snapshot);
    }
    run_result run_r = run({path}, keys);
    ASSERT_FALSE(run_r.crashed) << run_r.error;
    EXPECT_TRUE(run_r.terminated);
    EXPECT_FALSE(run_r.ran_out) << "every key was taken";
    EXPECT_EQ(run_r.status, r.status);
    EXPECT_EQ(read_file(path), r.file_after);
  }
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

// The shipped help pages fit the 1,024 bytes the help screen reads, their
// end mark included, so that none is cut short.
TEST_F(plain_files_test, the_shipped_help_pages_fit_the_help_screen) {
  for (const char* name : {"help.txt", "plainhlp.txt"}) {
    std::string page = read_file(std::string(ORTHOVA_SOURCE_DIR) + "/disk/" + name);
    ASSERT_FALSE(page.empty()) << name;
    EXPECT_LE(page.size(), 1024u) << name;
    EXPECT_EQ(page.find('@'), page.find_last_not_of("\r\n")) << name << ": the end mark closes the page";
  }
}

// After the screen closes, one line a file: saved, unchanged, not saved on
// request, and not checked at all for a file the user never reached.
TEST_F(plain_files_test, the_summary_has_a_line_a_file) {
  std::string a = put("a.txt", "teh gardn\n");
  std::string b = put("b.txt", "zorp\n");
  std::string c = put("c.txt", "teh zorp\n");
  std::string d = put("d.txt", "teh\n");
  run_result r = run({a, b, c, d}, {'1', '1', key_f4, '1', key_f2, 'n'});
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
  run_result named = run({odd}, {});
  ASSERT_FALSE(named.crashed) << named.error;
  EXPECT_FALSE(named.ran_out);
  EXPECT_EQ(read_file(scratch.file("summary")), work.file("odd?[2J.txt") + ": no misspellings, unchanged\n");

  // An empty file and a file with no prose to check ask nothing either.
  std::string empty = put("empty.txt", "");
  std::string code = put("code.md", "```\nqqq zzz\n```\n");
  run_result quiet = run({empty, code}, {});
  ASSERT_FALSE(quiet.crashed) << quiet.error;
  EXPECT_FALSE(quiet.ran_out);
  EXPECT_EQ(read_file(scratch.file("summary")),
            empty + ": no misspellings, unchanged\n" + code + ": no misspellings, unchanged\n");

  // The power switch: no summary.
  run_result off = run({a}, {headless_power_switch});
  EXPECT_EQ(off.status, headless_power_off_status);
  EXPECT_EQ(read_file(scratch.file("summary")), "none");
}

}  // namespace

// A file read in its format (markdown, by its name): a code block and
// inline code are shown dimmed and their words never offered; corrections
// that change a word's length leave every skipped byte as it was.
TEST_F(plain_files_test, a_format_checks_its_prose_and_dims_the_rest) {
  std::string text = "teh garden\n\n```\nzorp code\n```\n\nthe `qux` sky frum\n";
  std::string path = put("notes.md", text);
  run_result r = run({path}, {headless_snapshot, key_del, key_del, key_del, 't', 'h', 'e', 's', 'e', key_f4,
                              headless_snapshot, key_del, key_del, key_del, key_del, 'o', 'f', key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_EQ(r.status, exit_status_ok);
  ASSERT_EQ(r.snapshots.size(), 2u);
  const screen_image& s = r.snapshots[0];
  EXPECT_EQ(row(s, 22).substr(0, 3), "teh");
  EXPECT_EQ(row(s, 4), "```");
  EXPECT_EQ(row(s, 5), "zorp code");
  for (int col : {0, 4, 8}) EXPECT_EQ(s.attr(5, col), attr_unchecked) << "the code block, column " << col;
  EXPECT_EQ(s.attr(4, 0), attr_unchecked) << "its fence";
  EXPECT_EQ(s.attr(2, 4), attr_grey) << "prose";
  EXPECT_EQ(s.attr(8, 0), attr_grey);
  EXPECT_EQ(s.attr(8, 5), attr_unchecked) << "inline code";
  EXPECT_EQ(s.attr(8, 14), attr_blue_word) << "frum, marked";
  // zorp and qux are never offered: after teh comes frum, where the
  // longer correction moved it.
  const screen_image& t = r.snapshots[1];
  EXPECT_EQ(row(t, 22).substr(0, 4), "frum");
  EXPECT_EQ(t.attr(5, 0), attr_unchecked) << "the ranges moved with the text";
  EXPECT_EQ(t.attr(8, 0), attr_grey);
  EXPECT_EQ(read_file(path), "these garden\n\n```\nzorp code\n```\n\nthe `qux` sky of\n");

  // A monochrome display has no dark grey: the passed-over text is underlined.
  put("notes.md", text);
  setup.monochrome = true;
  r = run({path}, {headless_snapshot, key_f4, key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_EQ(r.snapshots[0].attr(5, 0), attr_mono_unchecked);
  EXPECT_EQ(r.snapshots[0].attr(2, 4), attr_grey);
}

// In code, a camelCase identifier is checked by its parts, and correcting
// one part replaces that part alone.
TEST_F(plain_files_test, an_identifiers_part_is_corrected_alone) {
  std::string text = "int tehCat = 1; // the tehGarden\n";
  std::string path = put("tool.c", text);
  run_result r = run({path}, {headless_snapshot, key_del, key_del, key_del, 't', 'h', 'e', key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_EQ(r.snapshots[0].row(22).substr(0, 10), "teh       ") << "the part, not tehGarden";
  EXPECT_EQ(read_file(path), "int tehCat = 1; // the theGarden\n");
}

// A code block across a load boundary: the ranges found over the whole file
// hold in each load, so neither load offers the block's words.
TEST_F(plain_files_test, a_code_block_across_loads_stays_passed_over) {
  std::string text;
  while (text.size() < 8180) text += "the garden ";
  text += "\n```\nzorp zorp zorp zorp\n```\nteh sky\n";
  std::string path = put("long.md", text);
  run_result r = run({path}, {headless_snapshot, key_del, key_del, key_del, 't', 'h', 'e', key_f4});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_EQ(r.status, exit_status_ok);
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_EQ(row(r.snapshots[0], 22).substr(0, 3), "teh") << "the first word offered, in the second load";
  EXPECT_EQ(r.snapshots[0].attr(3, 0), attr_unchecked) << "the block's rest, in the second load";
  std::string expected = text;
  expected.replace(expected.rfind("teh"), 3, "the");
  EXPECT_EQ(read_file(path), expected);
}

// A load with nothing to check (all code) asks nothing of the engine: an
// error an earlier command left (a full user dictionary on F6) is no failed
// check, and no disk prompt follows.
TEST_F(plain_files_test, a_load_with_nothing_to_check_cannot_fail) {
  std::string full = "  ";
  for (int i = 0; i < 500; ++i) {
    std::string w = "w";
    for (int n = i, k = 0; k < 3; ++k, n /= 26) w += static_cast<char>('a' + n % 26);
    full += w + "  ";
  }
  full += "\x1a";
  write_file(program_disk.file("USERDICT.TXT"), full);
  std::string a = put("a.txt", "zorbly garden\n");
  std::string b = put("b.md", "```\nqqq zzz\n```\n");
  run_result r = run({a, b}, {key_f6});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_FALSE(r.ran_out) << "no disk prompt";
  EXPECT_EQ(r.status, exit_status_ok);
  EXPECT_EQ(read_file(scratch.file("summary")),
            a + ": 0 words corrected, unchanged\n" + b + ": no misspellings, unchanged\n");
}



