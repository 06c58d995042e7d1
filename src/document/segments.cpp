// The document's segment files and the working text buffer: naming and
// counting the files, loading one segment at a time, and writing the
// segments back through the temporary file.
#include "document.h"
#include "document_internal.h"

#include "platform.h"
#include "screen.h"
#include "words.h"

#include <cstring>

char* text_buf = nullptr;
char* text_start = nullptr;
char* text_end = nullptr;
int16_t read_size = read_size_default;

char doc_name[doc_name_size];
int16_t seg_file_count = 0;
int16_t segment_number = -1;
uint16_t last_load = 0;
bool seg_changed = false;
bool menu_request = false;

int16_t seg_file_index = 0;
uint16_t load_index = 0;
uint32_t read_pos = 0;
bool end_marker_seen = false;
bool new_file_pending = false;
bool doc_done = false;
bool save_failed = false;

const char temp_file_name[] = "tempxxx.~~~";

const char* const seg_extensions[max_segment_files] = {
    ".wri", ".ab", ".ac", ".ad", ".ae", ".af", ".ag", ".ah", ".ai", ".aj", ".ak", ".al", ".am", ".an", ".ao",
    ".ap",  ".aq", ".ar", ".as", ".at", ".au", ".av", ".aw", ".ax", ".ay", ".az", ".ba", ".bb", ".bc", ".bd",
};

namespace {

char name_field[doc_name_size];
char current_file_name[doc_name_size];

// Opens a segment file or the temporary file, asking for the data disk after
// every failure until it opens.
int open_with_prompt(const char* name, int access) {
  for (;;) {
    int handle = dos_open(name, access);
    if (handle >= 0) return handle;
    disk_prompt(prompt_data_disk, data_drive);
    select_drive(data_drive);
  }
}

// The size of the segment file being started. A failed search (the data
// disk out of its drive, say) asks for the disk and searches again, so that
// the loads are never planned from a failed search.
uint32_t segment_file_size(const char* name) {
  for (;;) {
    uint32_t size = 0;
    if (find_file_size(name, &size) == 0) return size;
    disk_prompt(prompt_data_disk, data_drive);
    select_drive(data_drive);
  }
}

void create_empty_temp_file() {
  for (;;) {
    int handle = dos_create(temp_file_name);
    if (handle >= 0 && dos_close(handle) == 0) return;
    disk_prompt(prompt_data_disk, data_drive);
    select_drive(data_drive);
  }
}

// Reads the load at read_pos into text_buf (already zeroed). Returns the
// bytes read; for the planned last load, also whether the file holds more
// bytes after them. A failing
// seek or read asks for the data disk and reads again: a load that silently
// came back short could later replace the file without its rest.
long read_load(bool planned_last, bool* more_in_file) {
  for (;;) {
    int handle = open_with_prompt(current_file_name, dos_access_read);
    long n = -1;
    *more_in_file = false;
    if (dos_seek(handle, static_cast<long>(read_pos), dos_origin_start) == static_cast<long>(read_pos))
      n = dos_read(handle, text_start, static_cast<size_t>(read_size));
    if (planned_last && n == read_size) {
      char probe;
      long extra = dos_read(handle, &probe, 1);
      if (extra < 0) n = -1;
      *more_in_file = extra == 1;
    }
    dos_close(handle);  // a read handle: nothing can be lost by its close
    if (n >= 0) return n;
    std::memset(text_buf, 0, text_buf_size);
    disk_prompt(prompt_data_disk, data_drive);
    select_drive(data_drive);
  }
}

// Tells the user on rows 21 to 23 that a file could not be handled, and
// waits for ENTER, F2 or Esc.
void show_save_failure(const char* first, const char* name, const char* rest) {
  static constexpr int16_t keys[] = {key_enter, key_f2, key_esc, 0};
  set_window(0, full_right, 21, 23);
  text_attr = attr_cyan;
  clear_window();
  print_text("\n", -1);
  print_text(first, -1);
  print_text(name, -1);
  print_text(rest, -1);
  goto_xy(0, 2);
  print_text("Press ENTER to continue.", -1);
  key_wait(keys);
}

}  // namespace

// The question after F2 in a changed file. True for Y.
bool ask_save_changes() {
  static constexpr int16_t keys[] = {'Y', 'y', 'N', 'n', key_f2, 0};
  set_window(0, full_right, 21, 23);
  clear_window();
  text_attr = attr_cyan;
  print_text("\nSave changes? (Y or N)", -1);
  int16_t key = key_wait(keys);
  if (key >= 'a' && key <= 'z') key = static_cast<int16_t>(key - 32);
  return key == 'Y';
}

namespace {

// Appends the segment (and the file's own 0x1A after its last load) to the
// temporary file. False when any step failed; the temporary file is then
// incomplete.
bool append_segment(bool last) {
  int handle = open_with_prompt(temp_file_name, dos_access_read_write);
  bool ok = !save_failed;
  if (ok && load_index > 0 && dos_seek(handle, 0, dos_origin_end) < 0) ok = false;
  long length = text_end - text_start + 1;
  if (ok && length > 0 && dos_write(handle, text_start, static_cast<size_t>(length)) != length) ok = false;
  if (ok && last && end_marker_seen) {
    const char marker = static_cast<char>(end_of_file_byte);
    if (dos_write(handle, &marker, 1) != 1) ok = false;
  }
  // The copy that may replace the segment file must be on the disk first.
  if (ok && last && seg_changed && dos_commit(handle) != 0) ok = false;
  if (dos_close(handle) != 0) ok = false;
  return ok;
}

}  // namespace

void discard_unsaved_file() {
  if (text_buf == nullptr) return;
  select_drive(data_drive);
  dos_delete(temp_file_name);
  select_drive(start_drive);
}

bool document_has_segments() { return last_load > 0 || seg_file_count > 1; }

const char* segment_file_name(int index) {
  std::memset(name_field, 0, sizeof name_field);
  size_t length = strnlen(doc_name, max_doc_name_len);
  std::memcpy(name_field, doc_name, length);
  const char* ext = seg_extensions[index];
  std::memcpy(name_field + length, ext, std::strlen(ext));
  return name_field;
}

int16_t count_segment_files() {
  select_drive(data_drive);
  int16_t count = 0;
  while (count < max_segment_files) {
    int handle = dos_open(segment_file_name(count), dos_access_read);
    if (handle < 0) break;
    dos_close(handle);
    ++count;
  }
  select_drive(start_drive);
  return count;
}

void wait_for_temp_file() {
  for (;;) {
    int handle = dos_open(temp_file_name, dos_access_read);
    if (handle >= 0 && dos_close(handle) == 0) return;
    disk_prompt(prompt_data_disk, data_drive);
    select_drive(data_drive);
  }
}

void load_segment() {
  if (doc_text_plain) return plain_load_segment();
  select_drive(data_drive);
  if (segment_number == -1) {
    seg_file_index = 0;
    new_file_pending = true;
  }
  if (new_file_pending) {
    std::memcpy(current_file_name, segment_file_name(seg_file_index), sizeof current_file_name);
    uint32_t size = segment_file_size(current_file_name);
    last_load = static_cast<uint16_t>(size / static_cast<uint32_t>(read_size));
    load_index = 0;
    seg_changed = false;
    end_marker_seen = false;
    save_failed = false;
    create_empty_temp_file();
    read_pos = 0;
    new_file_pending = false;
  } else {
    ++load_index;
  }
  ++segment_number;

  std::memset(text_buf, 0, text_buf_size);
  bool more_in_file = false;
  long n = read_load(load_index >= last_load, &more_in_file);
  long length = n;
  read_pos += static_cast<uint32_t>(n);

  const void* marker = std::memchr(text_start, end_of_file_byte, strnlen(text_start, static_cast<size_t>(n)));
  if (marker != nullptr) {
    end_marker_seen = true;
    length = static_cast<const char*>(marker) - text_start + 1;
    last_load = load_index;
  } else {
    end_marker_seen = false;
    // The planned loads do not allow for the bytes each cut hands on: while
    // the file goes on, another load follows.
    if (load_index >= last_load && more_in_file) last_load = static_cast<uint16_t>(load_index + 1);
    if (load_index < last_load) {
      long cut = load_cut_length(text_start, n);
      read_pos -= static_cast<uint32_t>(n - cut);
      length = cut;
    }
  }
  text_end = text_start + length - 1;
  std::memset(text_start + length, 0, static_cast<size_t>(text_buf_size - length));
  select_drive(start_drive);
}

void save_segment() {
  if (doc_text_plain) return plain_save_segment();
  select_drive(data_drive);
  bool last = load_index >= last_load;
  if (!append_segment(last)) save_failed = true;
  select_drive(start_drive);
  if (!last) return;

  bool replace = false;
  if (seg_changed && save_failed) {
    show_save_failure("Could not save ", current_file_name, ": the file is kept as it was.");
  } else if (seg_changed) {
    replace = !menu_request || ask_save_changes();
  }

  select_drive(data_drive);
  wait_for_temp_file();
  if (replace && dos_replace(temp_file_name, current_file_name) != 0) {
    select_drive(start_drive);
    show_save_failure("Could not save ", current_file_name, ": the file is kept as it was.");
    select_drive(data_drive);
    // The temporary file is removed without waiting for it: a replace that
    // failed after its rename has already taken it.
    dos_delete(temp_file_name);
  } else if (!replace && dos_delete(temp_file_name) != 0) {
    select_drive(start_drive);
    show_save_failure("Could not delete ", temp_file_name, " from the data disk.");
  }
  select_drive(start_drive);
  new_file_pending = true;
  ++seg_file_index;
  if (seg_file_index >= seg_file_count) doc_done = true;
}
