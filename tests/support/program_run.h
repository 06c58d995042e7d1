// Whole-program runs on the headless machine, for tests. The program runs in
// a child process (its exits and its global state stay there) with drives
// mapped to directories and keys from a script; the test gets back the
// screens at the snapshot points of the script, the screen at the end, and
// how the run ended.
#pragma once

#include "platform.h"

#include <string>
#include <vector>

struct screen_image {
  std::vector<video_cell> cells;  // video_rows * video_cols
  std::vector<char32_t> unicode;  // each cell's own character (0: its code)
  int cursor_row = 0;
  int cursor_col = 0;

  std::string row(int r) const;  // the row's 80 character codes
  std::string text() const;      // all rows, joined by line feeds, trailing blanks cut
  uint8_t attr(int r, int c) const;
  uint8_t ch(int r, int c) const;
  // The character the cell shows (as headless_unicode gives it).
  char32_t shown(int r, int c) const;
  // The row as a terminal shows it, in UTF-8, trailing blanks cut.
  std::string row_utf8(int r) const;
  // True when the row holds text starting at column col.
  bool has(int r, int col, const std::string& text) const;
};

struct run_setup {
  std::vector<std::string> drives;  // index = drive number; empty = no disk
  int start_drive = 0;
  bool monochrome = false;
  std::vector<int> keys;       // key codes and headless_snapshot markers
  int timeout_seconds = 60;    // the child is killed after this
  long fail_file_call = 0;     // platform_fail_file_call in the child, 0 for none
};

struct run_result {
  std::vector<screen_image> snapshots;  // one per headless_snapshot marker reached
  screen_image final_screen;            // when the run ended
  bool ran_out = false;                 // the script ran out (the program still wanted keys)
  bool terminated = false;              // the program ended through DOS terminate
  int status = 0;                       // its status when terminated
  bool crashed = false;                 // killed by a signal or timed out
  std::string error;                    // what went wrong, for messages
};

// The child's own stop (the headless machine's stop function in a run): an
// entry that sets a stop of its own calls it last, so the run still ends
// and reports.
void program_run_stop(int status, bool ran_out);

// Runs entry (for the whole program: program_entry) under the setup.
run_result run_program(void (*entry)(), const run_setup& setup);

// A fresh temporary directory that is removed with the object.
struct temp_dir {
  std::string path;
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// Small file helpers for fixtures.
bool write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);  // empty when missing
bool file_exists(const std::string& path);
// Makes dir a program disk: every regular file of the built disk in from
// (but a USERDICT.TXT, which each test makes its own) and a parameters file
// naming drive B as the data drive. False when a file cannot be written.
bool make_program_disk(const std::string& dir, const std::string& from);
