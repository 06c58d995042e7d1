// In-process fixture for the shell's own operations: the headless machine
// with drive A (program disk) and drive B (data disk) in temporary
// directories, text_buf allocated and the document state as a document
// start leaves it.
#pragma once

#include "correct.h"
#include "engine.h"
#include "headless.h"
#include "platform.h"
#include "program_run.h"
#include "screen.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

class shell_test : public ::testing::Test {
 protected:
  temp_dir program_dir;
  temp_dir data_dir;

  void SetUp() override {
    headless_start();
    platform_map_drive(0, program_dir.path.c_str());
    platform_map_drive(1, data_dir.path.c_str());
    dos_select_disk(0);
    screen_init();
    set_window(0, full_right, 0, 23);
    start_drive = 0;
    data_drive = 1;
    parameters_state = parameters_ok;
    menu_request = false;
    replace_list = nullptr;
    text_buf = static_cast<char*>(heap_alloc(text_buf_size));
    ASSERT_NE(text_buf, nullptr);
    text_start = text_buf;
    text_end = text_buf - 1;
  }

  void TearDown() override {
    heap_free(text_buf);
    text_buf = text_start = text_end = nullptr;
  }

  // The document state that starts a document named name with count files.
  void start_document(const char* name, int16_t count) {
    std::memset(doc_name, 0, sizeof doc_name);
    std::strncpy(doc_name, name, sizeof doc_name - 1);
    seg_file_count = count;
    segment_number = -1;
    doc_done = false;
    seg_changed = false;
  }

  std::string segment() const { return std::string(text_start, static_cast<size_t>(text_end - text_start + 1)); }

  // True when every byte of text_buf after text_end is zero.
  bool zeros_after_text() const {
    for (const char* p = text_end + 1; p < text_buf + text_buf_size; ++p)
      if (*p != 0) return false;
    return true;
  }

  // Loads and saves (unchanged) the whole document; the segments in order.
  std::vector<std::string> all_segments() {
    std::vector<std::string> out;
    while (!doc_done) {
      load_segment();
      EXPECT_TRUE(zeros_after_text());
      out.push_back(segment());
      save_segment();
      if (out.size() > 1000) break;
    }
    return out;
  }

  static ino_t inode_of(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }
};

// Readable filler text of exactly n bytes: words and spaces, CR LF now and
// then, never a word split at the end (it ends in a space).
inline std::string prose(size_t n, unsigned seed = 1) {
  static const char* const words[] = {"the",  "garden", "keeps", "its",   "quiet", "rows",  "of",
                                      "bean", "and",    "onion", "under", "a",     "patient", "sky"};
  std::string out;
  unsigned state = seed;
  while (out.size() < n) {
    state = state * 1103515245u + 12345u;
    out += words[(state >> 16) % 14];
    out += (state >> 8) % 11 == 0 ? "\r\n" : " ";
  }
  out.resize(n);
  out.back() = ' ';
  return out;
}
