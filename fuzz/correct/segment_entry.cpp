// The segment files entry: a document of up to three segment files loaded
// and saved back as the shell does it, with the oracles of
// correct_entries.h.
#include "correct_entries.h"
#include "fuzz_bytes.h"
#include "guarded_buffer.h"

#include "correct.h"
#include "engine.h"
#include "headless.h"
#include "platform.h"
#include "screen.h"
#include "shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string* program_dir = nullptr;
std::string* data_dir = nullptr;

void remove_dirs() {
  std::error_code ignored;
  fs::remove_all(*program_dir, ignored);
  fs::remove_all(*data_dir, ignored);
}

[[noreturn]] void fail(const char* what, int file = -1) {
  if (file >= 0)
    std::fprintf(stderr, "fuzz_segment_files: file %d: %s\n", file, what);
  else
    std::fprintf(stderr, "fuzz_segment_files: %s\n", what);
  std::abort();
}

std::string* make_dir() {
  char name[] = "/tmp/orthova-fuzz-segments-XXXXXX";
  if (!mkdtemp(name)) fail("mkdtemp");
  return new std::string(name);
}

void make_dirs() {
  if (program_dir) return;
  program_dir = make_dir();
  data_dir = make_dir();
  std::atexit(remove_dirs);
}

void clear_data_dir() {
  std::error_code ignored;
  for (const auto& e : fs::directory_iterator(*data_dir)) fs::remove_all(e.path(), ignored);
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write a segment file");
}

bool read_bytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

[[noreturn]] void unexpected_stop(int status, bool ran_out) {
  std::fprintf(stderr, "fuzz_segment_files: the program %s (status %d)\n",
               ran_out ? "asked for a key the script did not have" : "terminated", status);
  std::abort();
}

enum : uint8_t {
  flag_count = 3,       // bits 0-1: 1 to 3 segment files (0 is taken as 1)
  flag_gap = 4,         // file 1 missing, file 2 present: one file counts
  flag_upper = 8,       // the files' names in upper case
  flag_action = 0x30,   // bits 4-5: what happens between load and save
  flag_answer_yes = 0x40,
};
enum action : int { leave_alone = 0, mark_changed = 1, edit_text = 2, leave_with_f2 = 3 };

// A file's bytes from its fuzz bytes: as given, or repeated to a length
// around the load size and its multiples.
std::string shape_file(const std::string& bytes, int shape) {
  static constexpr size_t lengths[16] = {0,     8191,  8192,  8193,  16383, 16384, 16385, 65535,
                                         65536, 65537, 24577, 8000,  0,     0,     12000, 70000};
  size_t target = lengths[shape & 15];
  return repeated_to(bytes, target);
}

// The edit of edit_text: the first byte becomes '#' and, while there is
// room, one byte '+' goes in front, as a correction that grows the text.
void edit_segment() {
  long length = text_end - text_start + 1;
  if (length > 0) text_start[0] = '#';
  if (length + 1 < text_buf_size) {
    std::memmove(text_start + 1, text_start, static_cast<size_t>(length));
    text_start[0] = '+';
    ++text_end;
  }
  seg_changed = true;
}

struct file_record {
  std::string name;       // as written on the data disk
  std::string old_bytes;  // before the document
  std::string loaded;     // the segments as loaded, joined
  std::string saved;      // the segments as saved, joined
  bool marker = false;    // the last segment's 0x1A was found
  bool changed = false;   // seg_changed at the file's last save
  bool asked = false;     // the question was put for this file
};

// One file's loads: every segment within the load size, zeros after it;
// a segment other than the last holds no 0x1A before its first zero byte.
void check_load(int file) {
  const char* limit = text_buf + text_buf_size;
  if (text_start != text_buf) fail("text_start moved", file);
  long length = text_end - text_start + 1;
  if (length < 0 || length > read_size_default) fail("a segment outside the load size", file);
  for (const char* p = text_end + 1; p < limit; ++p)
    if (*p != '\0') fail("a byte after text_end is not zero", file);
}

void check_file(int file, const file_record& r, bool save_failed_seen) {
  const std::string& f = r.old_bytes;
  if (r.loaded.size() > f.size() || f.compare(0, r.loaded.size(), r.loaded) != 0)
    fail("the segments are not the file's bytes in order", file);
  if (r.loaded.size() < f.size()) {
    if (!r.marker) fail("bytes of the file were left unread", file);
  }
  if (r.marker && (r.loaded.empty() || r.loaded.back() != '\x1A')) fail("a 0x1A found but not the last byte", file);

  std::string now;
  if (!read_bytes(*data_dir + "/" + r.name, now)) fail("the segment file is gone", file);
  // The saved segments end in the 0x1A; the bytes after it come back as
  // they were.
  std::string expected = r.saved + (r.marker ? f.substr(r.loaded.size()) : std::string());
  if (!r.changed) {
    if (now != f) fail("an unchanged file was rewritten", file);
  } else if (now != f && now != expected) {
    fail("the file is neither as it was nor its segments as saved", file);
  } else if (now != expected && !save_failed_seen && !r.asked) {
    fail("a changed file was not written back", file);
  }
}

}  // namespace

int fuzz_segment_files(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  uint8_t flags = data[0];
  uint8_t shapes = data[1];
  uint8_t fail_call = data[2];
  int count = flags & flag_count;
  if (count == 0) count = 1;
  int action = (flags & flag_action) >> 4;
  bool gap = (flags & flag_gap) != 0 && count == 3;

  // The files' bytes.
  std::vector<std::string> contents;
  size_t pos = 7;
  for (int k = 0; k < count; ++k) {
    size_t n = size - pos;
    if (k < 2 && k + 1 < count) {
      size_t want = static_cast<size_t>(data[3 + 2 * k]) << 8 | data[4 + 2 * k];
      if (want < n) n = want;
    }
    std::string bytes(reinterpret_cast<const char*>(data) + pos, n);
    pos += n;
    contents.push_back(k < 2 ? shape_file(bytes, k == 0 ? shapes & 15 : shapes >> 4) : bytes);
  }

  make_dirs();
  clear_data_dir();
  headless_start();
  headless_set_stop(unexpected_stop);
  platform_map_drive(0, program_dir->c_str());
  platform_map_drive(1, data_dir->c_str());
  dos_select_disk(0);
  screen_init();
  set_window(0, full_right, 0, 23);
  start_drive = 0;
  data_drive = 1;
  menu_request = false;
  replace_list = nullptr;

  std::memset(doc_name, 0, sizeof doc_name);
  std::strcpy(doc_name, "essay");
  std::vector<file_record> files(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    std::string name = segment_file_name(k);
    if (flags & flag_upper)
      for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    files[static_cast<size_t>(k)].name = name;
    files[static_cast<size_t>(k)].old_bytes = contents[static_cast<size_t>(k)];
    if (gap && k == 1) continue;
    write_bytes(*data_dir + "/" + name, contents[static_cast<size_t>(k)]);
  }
  int16_t expected_count = static_cast<int16_t>(gap ? 1 : count);
  if (count_segment_files() != expected_count) fail("count_segment_files miscounted");
  if (current_drive() != start_drive) fail("count_segment_files left the data drive current");
  seg_file_count = expected_count;

  text_buf = guarded_alloc(text_buf_size);
  if (text_buf == nullptr) fail("no text_buf");
  text_start = text_buf;
  text_end = text_buf - 1;
  segment_number = -1;
  doc_done = false;
  seg_changed = false;
  menu_request = false;

  // A failing file call is answered at every prompt and notice by ENTER.
  if (fail_call != 0) platform_fail_file_call(fail_call);
  bool save_failed_seen = false;
  int loads = 0;
  long calls_at_start = platform_file_calls();
  while (!doc_done) {
    if (fail_call != 0)
      for (int i = 0; i < 4; ++i) headless_push_key(key_enter);
    load_segment();
    headless_clear_keys();
    if (current_drive() != start_drive) fail("load_segment left the data drive current");
    file_record& r = files[static_cast<size_t>(seg_file_index)];
    check_load(seg_file_index);
    std::string segment(text_start, static_cast<size_t>(text_end - text_start + 1));
    r.loaded += segment;
    bool last = load_index >= last_load;
    if (last) r.marker = end_marker_seen;

    if (action == mark_changed) seg_changed = true;
    if (action == edit_text) edit_segment();
    if (action == leave_with_f2) {
      if (segment_number == 0) edit_segment();
      menu_request = true;
    }
    r.saved += std::string(text_start, static_cast<size_t>(text_end - text_start + 1));

    bool question = last && seg_changed && menu_request;
    int answer = (flags & flag_answer_yes) ? 'y' : 'N';
    size_t pushed = 0;
    if (fail_call != 0) {
      // The prompts and notices take ENTER and pass over the answer; the
      // question takes the answer and passes over ENTER.
      for (int i = 0; i < 4; ++i) headless_push_keys({answer, key_enter});
      pushed = 8;
    } else if (question) {
      headless_push_key(answer);
      pushed = 1;
    }
    bool failed_before = save_failed;
    save_segment();
    if (save_failed || failed_before) save_failed_seen = true;
    if (question && fail_call == 0 && headless_keys_left() != 0) fail("the question was not asked");
    if (question && !(flags & flag_answer_yes)) r.asked = true;
    if (!question && fail_call == 0 && headless_keys_left() != pushed) fail("save_segment asked for a key");
    headless_clear_keys();
    if (current_drive() != start_drive) fail("save_segment left the data drive current");
    if (last) {
      r.changed = seg_changed;
      // With a failing file call the file may be as it was (a failed save).
      if (fail_call != 0) save_failed_seen = true;
      if (!new_file_pending) fail("the file's last save did not finish the file", seg_file_index);
    }
    if (++loads > 100) fail("the loads do not end");
  }
  // A failure planned beyond the document's last file call never happened.
  bool failure_hit = fail_call != 0 && platform_file_calls() - calls_at_start >= fail_call;
  if (!failure_hit) save_failed_seen = false;
  platform_fail_file_call(0);
  headless_clear_keys();

  for (int k = 0; k < expected_count; ++k) check_file(k, files[static_cast<size_t>(k)], save_failed_seen);
  if (gap) {
    std::string now;
    if (!read_bytes(*data_dir + "/" + files[2].name, now) || now != files[2].old_bytes)
      fail("a file after the gap was touched");
  }
  std::error_code ignored;
  if (!failure_hit && fs::exists(*data_dir + "/tempxxx.~~~", ignored)) fail("the temporary file was left behind");

  guarded_free(text_buf, text_buf_size);
  text_buf = text_start = text_end = nullptr;
  return 0;
}
