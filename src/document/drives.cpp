// The two disks and their drives: parameters and avdisk, drive switching,
// the disk prompts and notices, file sizes, the critical-error handler, and
// the program's ending, which leaves the start drive current.
#include "document.h"
#include "document_internal.h"

#include "platform.h"
#include "screen.h"

#include <cstring>

int16_t start_drive = 0;
int16_t data_drive = 0;
bool prompt_cancelled = false;
int parameters_state = parameters_ok;

namespace {

constexpr int parameters_bytes = 28;
constexpr int avdisk_name_offset = 2;
constexpr uint32_t max_document_bytes = 64u * 1024u * 1024u;
constexpr uint16_t cursor_mono = 0x0C0D;
constexpr uint16_t cursor_colour = 0x0607;

// The prompts' texts. Texts 2 and 6 get the drive's letter in place of the
// A before every showing.
char drive_line[] = "in drive A.";
char document_drive_line[] = "document in drive A.";
char in_use_line[] = "Another checker is using the data disk in drive A.";
const char* const disk_messages[8] = {
    "Insert Orthova disk",
    "Insert data disk",
    drive_line,
    "ABCD",
    "Then press ENTER.",
    "Can't find term paper",
    document_drive_line,
    "Press ENTER to continue.",
};

constexpr int16_t prompt_keys[] = {key_enter, key_f2, key_esc, 0};

// avdisk, open and locked while its document is checked; -1 for none.
int data_disk_lock = -1;

// The 43-byte directory-search area handed to DOS for file_size.
uint8_t search_area[43];

// The letter of a drive. Drives beyond "ABCD" still get their own letter
// rather than a byte read past the table.
char drive_letter(int16_t drive) {
  const char* letters = disk_messages[3];
  if (drive >= 0 && drive < 4) return letters[drive];
  if (drive >= 0 && drive < dos_drive_count) return static_cast<char>('A' + drive);
  return '?';
}

void put_letter(char* line, int16_t drive) { line[std::strlen(line) - 2] = drive_letter(drive); }

// The three centred lines of a prompt or notice on rows 9, 11 and 13 over the
// full screen, then the key; the window and cursor are restored afterwards.
void three_line_screen(const char* first, const char* second, const char* third, bool cyan) {
  save_window();
  save_cursor();
  set_window(0, full_right, 0, 23);
  clear_window();
  if (cyan) text_attr = attr_cyan;
  print_centred(first, 9);
  print_centred(second, 11);
  print_centred(third, 13);
  // Ctrl-C, orthova FILE's other way out, does what F2 does here.
  static constexpr int16_t plain_prompt_keys[] = {key_enter, key_f2, key_esc, key_ctrl_c, 0};
  int16_t key = key_wait(doc_text_plain ? plain_prompt_keys : prompt_keys);
  restore_window();
  prompt_cancelled = key != key_enter;
}

// Why avdisk's name cannot name segment files, or null when it can.
const char* document_name_fault(const uint8_t* field, long bytes_read) {
  // The name ends at its zero byte, or at the file's end for a short avdisk.
  long limit = bytes_read < doc_name_size ? (bytes_read < 0 ? 0 : bytes_read) : doc_name_size;
  long length = 0;
  while (length < limit && field[length] != 0) ++length;
  if (length == doc_name_size || length > max_doc_name_len) return "is too long (at most 26 characters).";
  if (length == 0) return "is empty.";
  if ((length == 1 && field[0] == '.') || (length == 2 && field[0] == '.' && field[1] == '.'))
    return "is not a plain file name.";
  for (long i = 0; i < length; ++i) {
    uint8_t c = field[i];
    if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F) return "is not a plain file name.";
  }
  return nullptr;
}

// The whole document's size, for the check against the largest document
// whose segments the 16-bit counters can number. Files whose size cannot be
// taken now count as 0: their size is taken again when they are loaded.
uint32_t document_bytes() {
  select_drive(data_drive);
  uint32_t total = 0;
  for (int k = 0; k < seg_file_count; ++k) {
    uint32_t size = 0;
    if (find_file_size(segment_file_name(k), &size) != 0) continue;
    total = size >= max_document_bytes - total ? max_document_bytes : total + size;
  }
  select_drive(start_drive);
  return total;
}

}  // namespace

void release_data_disk() {
  if (data_disk_lock >= 0) dos_close(data_disk_lock);  // read only: the close loses nothing
  data_disk_lock = -1;
}

void show_notice(const char* first, const char* second) {
  three_line_screen(first, second, disk_messages[7], true);
}

int find_file_size(const char* name, uint32_t* size) {
  dos_set_dta(search_area);
  int rc = dos_find_first(name, 0);
  if (rc != 0) return rc;
  *size = static_cast<uint32_t>(search_area[26]) | static_cast<uint32_t>(search_area[27]) << 8 |
          static_cast<uint32_t>(search_area[28]) << 16 | static_cast<uint32_t>(search_area[29]) << 24;
  return 0;
}

int32_t file_size(const char* name) {
  uint32_t size = 0;
  int rc = find_file_size(name, &size);
  if (rc == 0) return static_cast<int32_t>(size);
  if (rc == dos_error_no_more_files) return -1;
  return rc;
}

void critical_error_handler() {}

int16_t current_drive() { return static_cast<int16_t>(dos_current_disk()); }

int select_drive(int16_t drive) {
  int drives = dos_select_disk(drive);
  return drive < 0 || drive >= drives ? -1 : 0;
}

int read_parameters() {
  parameters_state = parameters_ok;
  int handle = dos_open("parameters", dos_access_read);
  if (handle < 0) return 0;
  uint8_t words[parameters_bytes] = {};
  long n = dos_read(handle, words, sizeof words);
  dos_close(handle);
  if (n < 4) {
    parameters_state = parameters_short;
    return 1;
  }
  uint16_t word1 = static_cast<uint16_t>(words[2] | words[3] << 8);
  if (word1 < 'A' || word1 > 'D') {
    parameters_state = parameters_bad_drive;
    return 1;
  }
  data_drive = static_cast<int16_t>(word1 - 'A');
  return 1;
}

void disk_prompt(int kind, int16_t drive) {
  put_letter(drive_line, drive);
  three_line_screen(disk_messages[kind == prompt_program_disk ? 0 : 1], disk_messages[2],
                    disk_messages[4], true);
}

void not_found_notice() {
  put_letter(document_drive_line, data_drive);
  three_line_screen(disk_messages[5], disk_messages[6], disk_messages[7], false);
}

int check_program_disk(bool main) {
  const char* name = main ? "maindict.huf" : "fastdict.huf";
  int asked = 0;
  for (;;) {
    select_drive(start_drive);
    int handle = dos_open(name, dos_access_read);
    if (handle >= 0) {
      dos_close(handle);
      return asked;
    }
    disk_prompt(prompt_program_disk, start_drive);
    asked = 1;
  }
}

int16_t find_document() {
  if (parameters_state != parameters_ok) {
    show_notice("The parameters file names no data drive.",
                parameters_state == parameters_short ? "It is too short."
                                                     : "Byte 2 must be A, B, C or D; byte 3 zero.");
    return key_f2;
  }
  select_drive(data_drive);
  prompt_cancelled = false;
  int handle = -1;
  while (!prompt_cancelled) {
    handle = dos_open("avdisk", dos_access_read);
    if (handle >= 0) break;
    if (data_drive >= 2) {
      not_found_notice();
      prompt_cancelled = true;
    } else {
      disk_prompt(prompt_data_disk, data_drive);
      select_drive(data_drive);
    }
  }
  if (prompt_cancelled) {
    select_drive(start_drive);
    return key_f2;
  }
  uint8_t header[avdisk_name_offset];
  uint8_t field[doc_name_size] = {};
  long n = dos_read(handle, header, sizeof header);
  long name_bytes = n == avdisk_name_offset ? dos_read(handle, field, sizeof field) : 0;
  const char* fault = document_name_fault(field, name_bytes);
  if (fault != nullptr) {
    dos_close(handle);
    select_drive(start_drive);
    show_notice("The document name in avdisk", fault);
    return key_f2;
  }
  // One checker at a time on a data disk: a second one would work on the
  // same temporary file. The lock is avdisk's, held open while the document
  // is checked (the disk's directory may be the program disk's too, which
  // every checker holds). A disk without locks is checked unlocked.
  release_data_disk();
  if (dos_lock_file(handle) != 0 && dos_extended_error() == dos_error_lock_violation) {
    dos_close(handle);
    select_drive(start_drive);
    put_letter(in_use_line, data_drive);
    show_notice(in_use_line, "Try again when the other one is done.");
    return key_f2;
  }
  data_disk_lock = handle;
  std::memset(doc_name, 0, sizeof doc_name);
  std::memcpy(doc_name, field, std::strlen(reinterpret_cast<const char*>(field)));
  seg_file_count = count_segment_files();
  if (seg_file_count == 0) {
    release_data_disk();
    not_found_notice();
    select_drive(start_drive);
    return key_f2;
  }
  if (document_bytes() >= max_document_bytes) {
    release_data_disk();
    show_notice("The document is too large to check:", "64 MiB or more in all.");
    return key_f2;
  }
  select_drive(start_drive);
  return 1;
}

void exit_program(int status) {
  discard_unsaved_file();
  select_drive(start_drive);
  set_window(0, full_right, 0, 23);
  clear_window();
  set_cursor_shape(display_type == display_mono ? cursor_mono : cursor_colour);
  dos_terminate(status);
}
