// Whole-program runs of the checker on the headless machine: start-up, the
// title screen and menu, documents segment by segment, and the ends.
#include "engine.h"
#include "headless.h"
#include "platform.h"
#include "program_run.h"
#include "screen.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Hooks run in the child at the script's hook points: each snapshot marker
// of a script run through hooked_entry runs the next hook instead of
// reporting a snapshot. Set up before the run; the child inherits them.
using hook_fn = void (*)();
std::vector<hook_fn> hooks;
size_t next_hook = 0;
std::string hook_dir;  // where hooks keep what they need and leave screens

void run_next_hook() {
  if (next_hook < hooks.size()) hooks[next_hook++]();
}

void hooked_entry() {
  next_hook = 0;
  headless_set_snapshot(run_next_hook);
  program_entry();
}

// A hook that leaves the screen's text as it stands in hook_dir/screen<n>.
void dump_screen() {
  static int n = 0;
  write_file(hook_dir + "/screen" + std::to_string(n++), headless_screen_text());
}

std::string dumped_screen(int n) { return read_file(hook_dir + "/screen" + std::to_string(n)); }

std::string prose(size_t n) {
  static const char* const words[] = {"the", "garden", "keeps", "its", "quiet", "rows", "of",
                                      "bean", "and", "onion", "under", "patient", "sky"};
  // Whole dictionary words only, padded with blanks to n bytes.
  std::string out;
  unsigned state = 7;
  for (;;) {
    state = state * 1103515245u + 12345u;
    std::string word = words[(state >> 16) % 13];
    word += (state >> 8) % 9 == 0 ? "\r\n" : " ";
    if (out.size() + word.size() > n) break;
    out += word;
  }
  out.resize(n, ' ');
  return out;
}

std::string avdisk(const std::string& name) {
  std::string bytes = std::string(2, '\0') + name;
  bytes.resize(40, '\0');
  return bytes;
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class program_test : public ::testing::Test {
 protected:
  temp_dir program_disk;
  temp_dir data_disk;
  temp_dir scratch;
  run_setup setup;

  void SetUp() override {
    ASSERT_TRUE(make_program_disk(program_disk.path, SHELL_FIXTURE_DICT_DIR));
    setup.drives = {program_disk.path, data_disk.path};
    hooks.clear();
    hook_dir = scratch.path;
  }

  run_result run(std::vector<int> keys) {
    setup.keys = std::move(keys);
    return run_program(program_entry, setup);
  }
  run_result run_hooked(std::vector<int> keys) {
    setup.keys = std::move(keys);
    return run_program(hooked_entry, setup);
  }
};

bool centred_on(const screen_image& s, int row, const std::string& text) {
  return s.has(row, (80 - static_cast<int>(text.size())) / 2, text);
}

TEST_F(program_test, title_screen_and_menu) {
  run_result r = run({headless_snapshot, 'q'});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 1u);
  const screen_image& s = r.snapshots[0];
  EXPECT_TRUE(centred_on(s, 1, "ORTHOVA WRITING TOOLS (TM)"));
  EXPECT_TRUE(centred_on(s, 3, "PRESENTS"));
  EXPECT_TRUE(centred_on(s, 6, "ORTHOVA (TM) VERSION 2.0"));
  EXPECT_TRUE(centred_on(s, 19, "Developed by the Orthova team"));
  EXPECT_TRUE(centred_on(s, 20, "with care for every word"));
  EXPECT_TRUE(centred_on(s, 22, "COPYRIGHT 2026 THE ORTHOVA AUTHORS"));
  EXPECT_TRUE(s.has(10, 30, "CHECK SPELLING"));
  EXPECT_TRUE(s.has(12, 30, "QUIT"));
  EXPECT_EQ(s.attr(10, 30), attr_red_mark);
  EXPECT_EQ(s.attr(12, 30), attr_cyan);
  EXPECT_EQ(s.attr(1, 40), attr_cyan);
  EXPECT_EQ(s.text().find("Loading"), std::string::npos) << "the menu blanks the loading message";
  EXPECT_EQ(s.row(24), std::string(80, ' '));
}

// QUIT, Esc and F2 all end the program the same way: status 0, rows 0 to 23
// cleared, the cursor back in its place.
TEST_F(program_test, quit_esc_and_f2_end_the_program) {
  const std::vector<int> endings[] = {{'q'}, {'Q'}, {key_down, key_enter}, {key_up, key_enter}, {key_esc}, {key_f2}};
  for (const std::vector<int>& keys : endings) {
    run_result r = run(keys);
    ASSERT_FALSE(r.crashed) << r.error;
    EXPECT_TRUE(r.terminated);
    EXPECT_FALSE(r.ran_out);
    EXPECT_EQ(r.status, exit_status_ok);
    EXPECT_EQ(r.final_screen.text(), std::string(24, '\n'));
  }
}

// The data-disk document never asks the exact-form table: the program
// starts on a disk whose table is damaged exactly as on one without it.
TEST_F(program_test, a_damaged_exact_form_table_is_not_read_for_the_data_disk) {
  write_file(program_disk.file("EXACTFRM.BIN"), "OXF1 damaged");
  run_result r = run({'q'});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  EXPECT_EQ(r.status, exit_status_ok);
}

// Without the program disk the checker asks for it, whatever key is pressed,
// until the disk is there; then the dictionaries load.
TEST_F(program_test, program_disk_missing_at_start) {
  std::string parked = scratch.file("disk");
  fs::rename(program_disk.path, parked);
  run_result r = run({key_enter, key_f2, key_esc, 'x'});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.ran_out);
  EXPECT_TRUE(centred_on(r.final_screen, 9, "Insert Orthova disk"));
  EXPECT_TRUE(centred_on(r.final_screen, 11, "in drive A."));
  EXPECT_TRUE(centred_on(r.final_screen, 13, "Then press ENTER."));

  // The disk appears at the program disk's path while the prompt waits.
  static std::string from, to;
  from = parked;
  to = program_disk.path;
  hooks = {[] { fs::rename(from, to); }};
  r = run_hooked({key_esc, headless_snapshot, key_enter, 'q'});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  EXPECT_EQ(r.status, exit_status_ok);
}

TEST_F(program_test, failed_start_ends_with_status_one) {
  fs::remove(program_disk.file("HUFFTREE.BIN"));
  hooks = {dump_screen};
  run_result r = run_hooked({headless_snapshot, 'x'});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  EXPECT_EQ(r.status, exit_status_failed);
  std::string screen = dumped_screen(0);
  size_t row13 = 0;
  for (int i = 0; i < 13; ++i) row13 = screen.find('\n', row13) + 1;
  EXPECT_EQ(screen.compare(row13, 30, "Speller initialization failed!"), 0) << screen;
  EXPECT_EQ(screen.compare(row13 + 81, 24, "HUFFTREE.BIN is missing."), 0) << screen;
}

// Under the failure, which file failed and why, a line each.
TEST_F(program_test, failed_start_names_each_file_and_why) {
  struct fixture {
    const char* file;
    bool damage;  // else removed
    const char* lines;
  };
  const fixture cases[] = {
      {"MAINDICT.IDX", false, "MAINDICT.IDX is missing.\n"},
      {"MAINDICT.IDX", true, "MAINDICT.HUF or MAINDICT.IDX is damaged.\n"},
      {"FASTDICT.IDX", true, "FASTDICT.HUF or FASTDICT.IDX is damaged.\n"},
      {"HUFFTREE.BIN", true, "HUFFTREE.BIN is damaged.\n"},
  };
  for (const fixture& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = program_disk.file(c.file);
    std::string whole = read_file(path);
    if (c.damage)
      write_file(path, whole.substr(0, 3));
    else
      fs::remove(path);
    hooks = {dump_screen};
    run_result r = run_hooked({headless_snapshot, 'x'});
    ASSERT_FALSE(r.crashed) << r.error;
    EXPECT_EQ(r.status, exit_status_failed);
    std::string screen;
    for (char ch : dumped_screen(0)) {
      if (ch == '\n')
        while (!screen.empty() && screen.back() == ' ') screen.pop_back();
      screen += ch;
    }
    EXPECT_NE(screen.find(std::string("Speller initialization failed!\n") + c.lines), std::string::npos) << screen;
    write_file(path, whole);
  }
}

// A main dictionary that cannot be read when a segment is checked is a
// program disk that is not in its drive: its prompt, never a segment passed
// as correct; with the disk back, the check runs.
TEST_F(program_test, unreadable_main_dictionary_at_the_check_asks_for_the_program_disk) {
  write_file(data_disk.file("avdisk"), avdisk("essay"));
  write_file(data_disk.file("essay.wri"), "the garden keeps its qiuet rows");
  static std::string huf, whole;
  huf = program_disk.file("MAINDICT.HUF");
  whole = read_file(huf);
  hooks = {[] { write_file(huf, whole.substr(0, 3)); }, dump_screen, [] { write_file(huf, whole); }, dump_screen};
  run_result r = run_hooked({headless_snapshot, 'c', headless_snapshot, headless_snapshot, key_enter,
                             headless_snapshot, key_f2});
  ASSERT_FALSE(r.crashed) << r.error;
  std::string prompt = dumped_screen(0);
  EXPECT_NE(prompt.find("Insert Orthova disk"), std::string::npos) << prompt;
  std::string checked = dumped_screen(1);
  EXPECT_NE(checked.find("qiuet"), std::string::npos) << checked;
  EXPECT_EQ(checked.find("Insert Orthova disk"), std::string::npos) << checked;
}

// text_buf cannot be had when the document starts.
TEST_F(program_test, no_memory_for_the_text_ends_with_status_one) {
  write_file(data_disk.file("avdisk"), avdisk("essay"));
  write_file(data_disk.file("essay.wri"), prose(100));
  hooks = {[] { heap_fail_alloc(1); }, dump_screen};
  run_result r = run_hooked({headless_snapshot, 'c', headless_snapshot, 'x'});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  EXPECT_EQ(r.status, exit_status_failed);
  std::string screen = dumped_screen(0);
  size_t row1 = screen.find('\n') + 1;
  EXPECT_EQ(screen.compare(row1, 30, "Speller initialization failed!"), 0) << screen;
}

// A document of two segment files taking two loads each: four segments
// numbered across the document; clean files are left exactly as they were.
TEST_F(program_test, two_files_of_two_loads_each) {
  write_file(data_disk.file("avdisk"), avdisk("essay"));
  std::string first = prose(9000), second = prose(12000);
  write_file(data_disk.file("essay.wri"), first);
  write_file(data_disk.file("essay.ab"), second + "\x1A");
  ino_t before = inode_of(data_disk.file("essay.wri"));
  run_result r = run({'c', headless_snapshot, key_enter, headless_snapshot, key_enter, headless_snapshot,
                      key_enter, headless_snapshot, key_enter, headless_snapshot, 'q'});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 5u);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(r.snapshots[i].has(12, 0, "No misspellings for segment " + std::to_string(i + 1) + " of essay."))
        << r.snapshots[i].text();
  EXPECT_TRUE(r.snapshots[4].has(10, 30, "CHECK SPELLING"));
  EXPECT_EQ(r.snapshots[4].text().find("Loading"), std::string::npos);
  EXPECT_EQ(read_file(data_disk.file("essay.wri")), first);
  EXPECT_EQ(read_file(data_disk.file("essay.ab")), second + "\x1A");
  EXPECT_EQ(inode_of(data_disk.file("essay.wri")), before);
  EXPECT_FALSE(file_exists(data_disk.file("tempxxx.~~~")));
  EXPECT_EQ(r.status, exit_status_ok);
}

// Files after a gap are not part of the document.
TEST_F(program_test, gap_ends_the_document) {
  write_file(data_disk.file("avdisk"), avdisk("essay"));
  for (const char* name : {"essay.wri", "essay.ab", "essay.ad"}) write_file(data_disk.file(name), prose(500));
  write_file(data_disk.file("essay.ad"), "teh wrk");
  run_result r = run({'c', headless_snapshot, key_enter, headless_snapshot, key_enter, headless_snapshot, 'q'});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 3u);
  EXPECT_TRUE(r.snapshots[0].has(12, 0, "No misspellings for segment 1 of essay."));
  EXPECT_TRUE(r.snapshots[1].has(12, 0, "No misspellings for segment 2 of essay."));
  EXPECT_TRUE(r.snapshots[2].has(10, 30, "CHECK SPELLING")) << "after two files, the menu";
}

// A correction rewrites the file, its 0x1A kept and none added. A second
// document run reads avdisk again and starts afresh.
TEST_F(program_test, corrected_file_is_rewritten_and_the_next_document_starts_afresh) {
  write_file(data_disk.file("avdisk"), avdisk("essay"));
  write_file(data_disk.file("essay.wri"), "the teh garden\r\n\x1A");
  write_file(data_disk.file("other.wri"), "the garden");
  static std::string avdisk_path;
  avdisk_path = data_disk.file("avdisk");
  hooks = {[] { write_file(avdisk_path, avdisk("other")); }, dump_screen};
  run_result r = run_hooked({'c', 't', 'h', 'e', key_f4, headless_snapshot, 'c', headless_snapshot, key_enter, 'q'});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_EQ(read_file(data_disk.file("essay.wri")), "the the garden\r\n\x1A");
  EXPECT_NE(dumped_screen(0).find("No misspellings for other."), std::string::npos) << dumped_screen(0);
  EXPECT_EQ(read_file(data_disk.file("other.wri")), "the garden");
  EXPECT_TRUE(r.terminated);
}

// F2 in the correction loop: the rest of the document is passed through
// unchecked (no further progress screen or correction screen), and the
// question comes once, for the changed file.
TEST_F(program_test, leaving_with_f2_asks_once_for_the_changed_file) {
  write_file(data_disk.file("avdisk"), avdisk("essay"));
  // Two loads: "teh" in the first segment, "wrk" (where F2 is pressed) in
  // the second; the next file is never checked.
  std::string first = "the teh garden " + prose(9000) + "wrk ";
  write_file(data_disk.file("essay.wri"), first);
  write_file(data_disk.file("essay.ab"), "teh onion");
  const std::pair<int, bool> answers[] = {{'y', true}, {'N', false}, {key_f2, false}};
  for (const auto& [answer, saved] : answers) {
    write_file(data_disk.file("essay.wri"), first);
    run_result r = run({'c', 't', 'h', 'e', key_f4, key_f2, headless_snapshot, answer, headless_snapshot, 'q'});
    ASSERT_FALSE(r.crashed) << r.error;
    ASSERT_EQ(r.snapshots.size(), 2u);
    EXPECT_TRUE(r.snapshots[0].has(22, 0, "Save changes? (Y or N)")) << r.snapshots[0].text();
    EXPECT_TRUE(r.snapshots[1].has(10, 30, "CHECK SPELLING")) << r.snapshots[1].text();
    std::string expected = first;
    if (saved) expected.replace(4, 3, "the");
    EXPECT_EQ(read_file(data_disk.file("essay.wri")), expected);
    EXPECT_EQ(read_file(data_disk.file("essay.ab")), "teh onion");
    EXPECT_FALSE(file_exists(data_disk.file("tempxxx.~~~")));
  }
}

}  // namespace

namespace {

// The power switch in the middle of a segment file: the corrections made in
// it are lost and the data disk holds exactly what it held before that file
// was started, with no temporary file left behind; a file finished earlier
// keeps its corrections.
TEST_F(program_test, power_switch_leaves_the_unsaved_file_as_it_was) {
  write_file(data_disk.file("avdisk"), avdisk("essay"));
  write_file(data_disk.file("essay.wri"), "the teh garden");
  const std::string second = "teh onion " + prose(9000) + "wrk ";
  write_file(data_disk.file("essay.ab"), second);
  run_result r = run({'c', 't', 'h', 'e', key_f4, 't', 'h', 'e', key_f4, headless_power_switch});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  EXPECT_EQ(r.status, headless_power_off_status);
  EXPECT_EQ(read_file(data_disk.file("essay.wri")), "the the garden");
  EXPECT_EQ(read_file(data_disk.file("essay.ab")), second);
  EXPECT_FALSE(file_exists(data_disk.file("tempxxx.~~~")));
}

// A second checker on the same data disk is told that the disk is in use
// and goes back to the menu; nothing on the disk is touched.
TEST_F(program_test, a_second_checker_on_the_data_disk_goes_back_to_the_menu) {
  write_file(data_disk.file("avdisk"), avdisk("essay"));
  write_file(data_disk.file("essay.wri"), "the teh garden");
  int first_checker = open(data_disk.file("avdisk").c_str(), O_RDONLY);
  ASSERT_GE(first_checker, 0);
  ASSERT_EQ(flock(first_checker, LOCK_EX | LOCK_NB), 0);
  run_result r = run({'c', headless_snapshot, key_enter, headless_snapshot, 'q'});
  close(first_checker);
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_TRUE(centred_on(r.snapshots[0], 9, "Another checker is using the data disk in drive B.")) << r.snapshots[0].text();
  EXPECT_TRUE(r.snapshots[1].has(10, 30, "CHECK SPELLING"));
  EXPECT_EQ(read_file(data_disk.file("essay.wri")), "the teh garden");
  EXPECT_FALSE(file_exists(data_disk.file("tempxxx.~~~")));
  EXPECT_TRUE(r.terminated);

  // The program disk's directory held as every checker holds it, and the
  // data disk the same directory: no false alarm.
  write_file(data_disk.file("essay.wri"), "the garden");
  int program_hold = open(data_disk.path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(program_hold, LOCK_SH | LOCK_NB), 0);
  r = run({'c', headless_snapshot, key_enter, 'q'});
  close(program_hold);
  ASSERT_EQ(r.snapshots.size(), 1u);
  EXPECT_TRUE(r.snapshots[0].has(12, 0, "No misspellings for essay.")) << r.snapshots[0].text();
}

// FIFOs named avdisk or as a segment file are refused at once: no open waits
// on them, the keys still answer.
TEST_F(program_test, fifos_on_the_data_disk_never_hang_the_program) {
  setup.timeout_seconds = 120;  // a hang ends here; a loaded machine needs far less
  write_file(data_disk.file("avdisk"), avdisk("essay"));
  write_file(data_disk.file("essay.wri"), "the garden");
  ASSERT_EQ(mkfifo(data_disk.file("essay.ab").c_str(), 0600), 0);
  run_result r = run({'c', headless_snapshot, key_enter, headless_snapshot, 'q'});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_TRUE(r.snapshots[0].has(12, 0, "No misspellings for essay.")) << "the FIFO is not a segment file";
  EXPECT_TRUE(r.snapshots[1].has(10, 30, "CHECK SPELLING"));

  std::remove(data_disk.file("avdisk").c_str());
  ASSERT_EQ(mkfifo(data_disk.file("avdisk").c_str(), 0600), 0);
  r = run({'c', headless_snapshot, key_esc, headless_snapshot, 'q'});
  ASSERT_FALSE(r.crashed) << r.error;
  ASSERT_EQ(r.snapshots.size(), 2u);
  EXPECT_TRUE(centred_on(r.snapshots[0], 9, "Insert data disk")) << r.snapshots[0].text();
  EXPECT_TRUE(r.snapshots[1].has(10, 30, "CHECK SPELLING")) << "Esc gives up";
  EXPECT_TRUE(r.terminated);
}

// The power switch is answered while the user dictionary loads: the press
// waiting in the script is taken at the load's first read from the disk.
TEST_F(program_test, the_power_switch_answers_during_a_long_load) {
  std::string words;
  while (words.size() < (4u << 20)) words += "  ";
  write_file(program_disk.file("USERDICT.TXT"), words + "\x1A");
  run_result r = run({headless_power_switch});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  EXPECT_EQ(r.status, headless_power_off_status);
  EXPECT_EQ(r.final_screen.text().find("CHECK SPELLING"), std::string::npos) << "switched off before the menu";
}

}  // namespace

namespace {

// One diskette drive for both disks: the drive's directory holds whichever
// disk was inserted last; the other waits in its own directory. The hooks
// run in the program's child process.
std::string drive_a, program_parked, data_parked;
bool program_in_drive = true;

void insert_disk(bool program) {
  if (program == program_in_drive) return;
  fs::rename(drive_a, program_in_drive ? program_parked : data_parked);
  fs::rename(program ? program_parked : data_parked, drive_a);
  program_in_drive = program;
}
void dump_and_insert_data() {
  dump_screen();
  insert_disk(false);
}
void dump_and_insert_program() {
  dump_screen();
  insert_disk(true);
}

// Started from drive A with the data disk also in drive A: every change of
// disk is asked for with the matching prompt (the data disk for avdisk, the
// program disk for the check, the data disk for the write-back), and the
// corrected file lands on the data disk.
TEST_F(program_test, one_drive_for_both_disks) {
  write_file(program_disk.file("parameters"), std::string(28, '\0').replace(2, 1, "A"));
  write_file(data_disk.file("avdisk"), avdisk("essay"));
  write_file(data_disk.file("essay.wri"), "the teh garden\r\n\x1A");
  drive_a = scratch.file("a");
  program_parked = scratch.file("program");
  data_parked = scratch.file("data");
  fs::copy(program_disk.path, drive_a);
  fs::copy(data_disk.path, data_parked);
  program_in_drive = true;
  setup.drives = {drive_a};
  hooks = {dump_and_insert_data, dump_and_insert_program, dump_and_insert_data, dump_screen};
  run_result r = run_hooked({'c', headless_snapshot, key_enter, headless_snapshot, key_enter, 't', 'h', 'e',
                             key_f4, headless_snapshot, key_enter, headless_snapshot, 'q'});
  ASSERT_FALSE(r.crashed) << r.error;
  EXPECT_TRUE(r.terminated);
  EXPECT_EQ(r.status, exit_status_ok);
  const char* const prompts[] = {"Insert data disk", "Insert Orthova disk", "Insert data disk"};
  for (int i = 0; i < 3; ++i) {
    std::string screen = dumped_screen(i);
    EXPECT_NE(screen.find(prompts[i]), std::string::npos) << screen;
    EXPECT_NE(screen.find("in drive A."), std::string::npos) << screen;
  }
  EXPECT_NE(dumped_screen(3).find("CHECK SPELLING"), std::string::npos) << dumped_screen(3);
  ASSERT_TRUE(fs::exists(program_parked)) << "the data disk is in the drive at the end";
  EXPECT_EQ(read_file(drive_a + "/essay.wri"), "the the garden\r\n\x1A");
  EXPECT_FALSE(file_exists(drive_a + "/tempxxx.~~~"));
  EXPECT_FALSE(file_exists(program_parked + "/tempxxx.~~~"));
  EXPECT_FALSE(file_exists(program_parked + "/essay.wri"));
}

}  // namespace
