// The document's segment files and the working text buffer: naming and
// counting the files, loading one segment at a time, and writing the
// segments back through the temporary file.
#include "document.h"
#include "document_internal.h"

#include "platform.h"
#include "screen.h"
#include "words.h"

#include <cstdio>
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

constexpr int max_beside_names = 100;
constexpr size_t tail_block_size = 4096;

char name_field[doc_name_size];
char current_file_name[doc_name_size];

// The current segment file, open from its first load to its save, so that
// every load reads the same file even when another program replaces it by
// name meanwhile; its identity at the first load; and what is known of it.
int seg_handle = -1;
dos_file_identity seg_identity;
bool seg_moved = false;       // the file on disk is no longer the one first loaded
bool tail_pending = false;    // bytes after the file's 0x1A are to be kept
uint32_t tail_offset = 0;     // where they start
bool temp_made = false;       // the temporary file exists for this file
uint32_t temp_length = 0;     // bytes written to it so far
dos_file_identity temp_identity;  // the temporary file as created
bool temp_replaced = false;   // another file (or a link) now has its name
bool save_given_up = false;   // the user gave this file's save up (told already)

uint8_t tail_block[tail_block_size];

// A failure that a missing or changed disk explains: the disk prompt, then
// the call again.
bool disk_missing(int error) {
  return error == dos_error_drive_not_ready || error == dos_error_file_not_found ||
         error == dos_error_path_not_found || error == dos_error_invalid_handle;
}

void ask_for_data_disk() {
  disk_prompt(prompt_data_disk, data_drive);
  select_drive(data_drive);
}

constexpr int16_t notice_keys[] = {key_enter, key_f2, key_esc, 0};

void show_line_notice(const char* text) { show_row_notice(text, "Press ENTER to continue.", notice_keys); }

// Tells the user on rows 21 to 23 that the current file could not be saved
// and why, and waits for ENTER (true: try again), F2 or Esc (false: the file
// is kept as it was).
bool show_save_failure(const char* reason) {
  char text[video_cols + 1];
  std::snprintf(text, sizeof text, "Could not save %s: %s.", current_file_name, reason);
  int16_t key =
      show_row_notice(text, "ENTER: try again.  F2 or Esc: give up; the file is kept as it was.", notice_keys);
  select_drive(data_drive);
  return key == key_enter;
}

// After a failed step of the current file's save: true to try again (after
// the disk prompt for a missing disk, or when the user chose to). False when
// the user gave the save up: the file is kept as it was, and the check of
// the document ends after it (as after F2), since later files would meet the
// same disk.
bool try_again(int error, const char* reason = nullptr) {
  if (reason == nullptr && disk_missing(error)) {
    ask_for_data_disk();
    return true;
  }
  if (show_save_failure(reason != nullptr ? reason : dos_error_text(error))) return true;
  save_failed = true;
  save_given_up = true;
  menu_request = true;
  return false;
}

void close_segment_file() {
  if (seg_handle >= 0) dos_close(seg_handle);  // a read handle: nothing can be lost by its close
  seg_handle = -1;
}

// Opens the current segment file while it is not open, asking for the data
// disk after every failure. A file that is not the one first loaded (another
// program replaced it, or another disk is in the drive) is marked moved: it
// is then never replaced.
void open_segment_file(bool first) {
  while (seg_handle < 0) {
    seg_handle = dos_open(current_file_name, dos_access_read);
    dos_file_identity now;
    if (seg_handle >= 0 && dos_identify_handle(seg_handle, &now) == 0) {
      if (first) seg_identity = now;
      else if (!dos_same_file(now, seg_identity)) seg_moved = true;
      return;
    }
    close_segment_file();
    ask_for_data_disk();
  }
}

// Creates the file's temporary file (exclusively; only a leftover of ours
// is removed first) and prepares its removal for an ending that cannot wait.
// False when the user gave the save up.
bool make_temp_file() {
  for (;;) {
    int handle = dos_create_temporary(temp_file_name);
    if (handle >= 0 && dos_identify_handle(handle, &temp_identity) == 0 && dos_close(handle) == 0) {
      dos_prepare_discard(temp_file_name);
      temp_length = 0;
      return true;
    }
    int error = dos_extended_error();
    // A file we created but could not close is ours: it goes (the next
    // attempt would remove it as a leftover anyway).
    if (handle >= 0) {
      dos_close(handle);
      dos_delete(temp_file_name);
    }
    const char* reason = error == dos_error_file_exists ? "tempxxx.~~~ is in the way" : nullptr;
    if (!try_again(error, reason)) return false;
  }
}

// Reads the load at read_pos into text_buf (already zeroed). Returns the
// bytes read; for the planned last load, also whether the file holds more
// bytes after them. A failing seek or read, and a read that ends before the
// size the file had at its first load, ask for the data disk and read
// again: a load that silently came back short could later replace the file
// without its rest.
long read_load(bool planned_last, bool* more_in_file) {
  for (;;) {
    open_segment_file(false);
    long n = -1;
    *more_in_file = false;
    dos_file_identity now;
    if (dos_identify_handle(seg_handle, &now) == 0) {
      if (!dos_same_file(now, seg_identity)) seg_moved = true;
      if (dos_seek(seg_handle, static_cast<long>(read_pos), dos_origin_start) == static_cast<long>(read_pos))
        n = dos_read(seg_handle, text_start, static_cast<size_t>(read_size));
    }
    if (n >= 0 && n < read_size && !seg_moved && read_pos + static_cast<uint64_t>(n) < static_cast<uint64_t>(seg_identity.size))
      n = -1;
    if (planned_last && n == read_size) {
      char probe;
      long extra = dos_read(seg_handle, &probe, 1);
      if (extra < 0) n = -1;
      *more_in_file = extra == 1;
    }
    if (n >= 0) return n;
    std::memset(text_buf, 0, text_buf_size);
    close_segment_file();
    ask_for_data_disk();
  }
}

}  // namespace

// The question after F2 in a changed file. True for Y. F2 answers N. A
// plain document's Ctrl-C, which brought the question up, is no answer: a
// second one pressed out of habit must not throw the corrections away.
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

// Copies the segment file's bytes after its 0x1A, as they are, to the
// temporary file at its handle's position. Bytes written, or -1.
long copy_tail(int temp) {
  long copied = 0;
  long pos = static_cast<long>(tail_offset);
  if (dos_seek(seg_handle, pos, dos_origin_start) != pos) return -1;
  for (;;) {
    long n = dos_read(seg_handle, tail_block, sizeof tail_block);
    if (n < 0) return -1;
    if (n == 0) return copied;
    if (dos_write(temp, tail_block, static_cast<size_t>(n)) != n) return -1;
    copied += n;
  }
}

// One attempt at appending the segment to the temporary file after what is
// already there; after the file's last load also its bytes after the 0x1A
// (when the copy may replace the file), and then the copy is flushed to the
// disk. True when every step was done; otherwise *error says why.
bool append_once(bool last, int* error) {
  int handle = dos_open(temp_file_name, dos_access_read_write);
  if (handle < 0) {
    *error = dos_extended_error();
    return false;
  }
  // The name may now be another program's file or a link to one: nothing is
  // written through it.
  dos_file_identity now;
  if (dos_identify_handle(handle, &now) != 0) {
    *error = dos_extended_error();
    dos_close(handle);
    return false;
  }
  if (now.device != temp_identity.device || now.inode != temp_identity.inode) {
    temp_replaced = true;
    dos_close(handle);
    return false;
  }
  bool copy = last && seg_changed;
  long length = text_end - text_start + 1;
  long written = 0;
  bool ok = dos_seek(handle, static_cast<long>(temp_length), dos_origin_start) == static_cast<long>(temp_length);
  if (ok && length > 0) ok = dos_write(handle, text_start, static_cast<size_t>(length)) == length;
  if (ok) written = length;
  if (ok && copy && tail_pending) {
    long tail = copy_tail(handle);
    ok = tail >= 0;
    if (ok) written += tail;
  }
  // The copy that may replace the segment file must be on the disk first.
  if (ok && copy) ok = dos_commit(handle) == 0;
  if (!ok) *error = dos_extended_error();
  if (dos_close(handle) != 0 && ok) {
    ok = false;
    *error = dos_extended_error();
  }
  if (ok) temp_length += static_cast<uint32_t>(written);
  return ok;
}

// Tells that the temporary file was replaced by something else: the file
// is kept as it was, and what now has the temporary file's name is not ours
// to remove.
void give_up_replaced_temp() {
  char text[video_cols + 1];
  std::snprintf(text, sizeof text, "Could not save %s: tempxxx.~~~ was changed.", current_file_name);
  dos_forget_discard();
  temp_made = false;
  select_drive(start_drive);
  show_line_notice(text);
  select_drive(data_drive);
  save_failed = true;
  save_given_up = true;
}

void append_segment(bool last) {
  int error = 0;
  temp_replaced = false;
  while (!append_once(last, &error)) {
    if (temp_replaced) return give_up_replaced_temp();
    if (!try_again(error)) return;
  }
}

// Puts the temporary file beside a segment file that changed on disk:
// NAME.corrected, or NAME.corrected-2 ... when that is taken. The name, or
// null when none was free.
const char* keep_beside() {
  static char beside[doc_name_size + 24];
  for (int k = 1; k <= max_beside_names; ++k) {
    std::strcpy(beside, current_file_name);
    std::strcat(beside, ".corrected");
    if (k > 1) {
      std::strcat(beside, "-");
      std::strcat(beside, int_to_text(static_cast<int16_t>(k)));
    }
    dos_forget_discard();
    if (dos_rename(temp_file_name, beside) == 0) {
      temp_made = false;
      return beside;
    }
    dos_prepare_discard(temp_file_name);
  }
  return nullptr;
}

// Replaces the segment file by the temporary file, when the file on disk is
// still the one first loaded and the temporary file holds what was written.
// A file that changed on disk is left alone and its corrected text kept
// beside it. Failures are shown with their reason until the save is done or
// given up.
void replace_segment_file() {
  for (;;) {
    dos_file_identity now;
    if (dos_identify(current_file_name, &now) != 0) {
      if (!try_again(dos_extended_error())) return;
      continue;
    }
    if (seg_moved || !dos_same_file(now, seg_identity)) {
      const char* beside = keep_beside();
      char first[80];
      std::strcpy(first, current_file_name);
      std::strcat(first, " changed on disk while it was being corrected.");
      char second[80] = "It is left as it was; the corrected text is in ";
      if (beside != nullptr) {
        std::strcat(second, beside);
        std::strcat(second, ".");
      } else {
        std::strcpy(second, "It is left as it was; no name beside it was free.");
      }
      save_given_up = true;
      select_drive(start_drive);
      show_notice(first, second);
      select_drive(data_drive);
      return;
    }
    dos_file_identity temp;
    if (dos_identify(temp_file_name, &temp) != 0) {
      if (!try_again(dos_extended_error())) return;
      continue;
    }
    if (temp.device != temp_identity.device || temp.inode != temp_identity.inode) return give_up_replaced_temp();
    if (temp.size != static_cast<int64_t>(temp_length)) {
      // Another program wrote to it: what it holds is not the corrected
      // text, and trying again cannot make it so.
      char text[video_cols + 1];
      std::snprintf(text, sizeof text, "Could not save %s: tempxxx.~~~ was changed.", current_file_name);
      select_drive(start_drive);
      show_line_notice(text);
      select_drive(data_drive);
      save_failed = true;
      save_given_up = true;
      return;
    }
    // Once renamed, the temporary file is the segment file: nothing may
    // remove it on the way out.
    dos_forget_discard();
    if (dos_replace(temp_file_name, current_file_name) == 0) {
      temp_made = false;
      return;
    }
    int error = dos_extended_error();
    dos_prepare_discard(temp_file_name);
    if (!try_again(error)) return;
  }
}

}  // namespace

void discard_unsaved_file() {
  dos_discard_prepared();
  host_discard_prepared();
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

void load_segment() {
  if (doc_text_plain) return plain_load_segment();
  select_drive(data_drive);
  if (segment_number == -1) {
    seg_file_index = 0;
    new_file_pending = true;
  }
  if (new_file_pending) {
    std::memcpy(current_file_name, segment_file_name(seg_file_index), sizeof current_file_name);
    close_segment_file();
    seg_moved = false;
    open_segment_file(true);
    uint32_t size = seg_identity.size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(seg_identity.size);
    last_load = static_cast<uint16_t>(size / static_cast<uint32_t>(read_size));
    load_index = 0;
    seg_changed = false;
    end_marker_seen = false;
    tail_pending = false;
    save_failed = false;
    save_given_up = false;
    // After F2 nothing of the document changes any more: no copy is made.
    temp_made = !menu_request && make_temp_file();
    read_pos = 0;
    new_file_pending = false;
  } else {
    ++load_index;
  }
  ++segment_number;

  std::memset(text_buf, 0, text_buf_size);
  bool more_in_file = false;
  uint32_t load_start = read_pos;
  long n = read_load(load_index >= last_load, &more_in_file);
  long length = n;
  read_pos += static_cast<uint32_t>(n);

  const void* marker = std::memchr(text_start, end_of_file_byte, strnlen(text_start, static_cast<size_t>(n)));
  if (marker != nullptr) {
    end_marker_seen = true;
    length = static_cast<const char*>(marker) - text_start + 1;
    last_load = load_index;
    // The bytes after the 0x1A are never checked, but a rewritten file
    // keeps them as they are.
    tail_pending = true;
    tail_offset = load_start + static_cast<uint32_t>(length);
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
  if (temp_made && !save_failed) append_segment(last);
  if (!last) {
    select_drive(start_drive);
    return;
  }

  if (seg_changed && !save_failed && temp_made && (!menu_request || ask_save_changes())) replace_segment_file();
  select_drive(data_drive);
  // What is left of the temporary file goes; a replace or a rename beside
  // the file has already taken it.
  if (temp_made && dos_delete(temp_file_name) != 0) {
    select_drive(start_drive);
    show_line_notice("Could not delete tempxxx.~~~ from the data disk.");
  }
  dos_forget_discard();
  close_segment_file();
  temp_made = false;
  select_drive(start_drive);
  new_file_pending = true;
  ++seg_file_index;
  if (seg_file_index >= seg_file_count) {
    doc_done = true;
    release_data_disk();
  }
}
