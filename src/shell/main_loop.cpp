// The program's spine: start-up, the main loop between the title screen and
// one document, the document's segment loop and the progress screen.
#include "shell.h"

#include "correct.h"
#include "engine.h"
#include "platform.h"
#include "screen.h"
#include "text.h"
#include "words.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr int progress_title_size = 40;
constexpr uint16_t cursor_hidden = 0x0F00;

// Bounded append into a zero-terminated field of size bytes.
void append_text(char* field, size_t size, const char* text) {
  size_t used = strnlen(field, size - 1);
  size_t room = size - 1 - used;
  size_t n = strnlen(text, room);
  std::memcpy(field + used, text, n);
  field[used + n] = '\0';
}

// "\nSpeller initialization failed!" at the cursor, one key, and the end.
[[noreturn]] void start_failed() {
  print_text("\nSpeller initialization failed!", -1);
  read_key();
  exit_program(exit_status_failed);
}

// The misspelled words of a plain segment: its words by the text rule, taken
// only inside the load's checked ranges (its format's prose; the whole load
// for plain text), all looked up in one check pass (spell_check_words); the
// entries are the words' starts, in text order. A word touching an html
// entity read as a letter (caf&eacute;) is passed over whole, and the words
// of the file's project word lists are correct. Returns false,
// with no list, when a dictionary could not be read; a load with nothing to
// check asks nothing of the engine, and so cannot fail.
bool check_plain_words(list_node** misses) {
  *misses = nullptr;
  const std::string_view text(text_start, static_cast<size_t>(text_end - text_start + 1));
  std::vector<text_range> ranges;
  for (const checked_range& r : load_ranges.checked)
    if (r.end > r.start) ranges.push_back(text_range{r.start, r.end - r.start});
  text_scan scan;
  scan.ranges = &ranges;
  lookup_words words;
  text_lookup_words(text, scan, words);
  std::unique_ptr<bool[]> accepted(new bool[words.words.size() + 1]);
  size_t offset = 0, length = 0, size = 0;
  plain_load_place(&offset, &length, &size);
  spell_progress_scale(offset, length, size);
  const int16_t verdict =
      spell_check_words(words.words.data(), words.lengths.data(), words.words.size(), accepted.get());
  spell_progress_scale(0, 0, 0);
  if (verdict != spell_ok) return false;
  const std::vector<word_span>& spans = words.spans;
  for (size_t k = 0; k < spans.size(); ++k)
    if (!accepted[k] && !touches_letter_entity(load_ranges.entities, spans[k].start, spans[k].start + spans[k].length) &&
        !is_project_word(words.words[k], words.lengths[k]))
      *misses = list_append(text_start + spans[k].start, *misses);
  return true;
}

// The check of the segment behind the progress screen: SPELL_CHECK, or the
// text rule's words for plain files. A dictionary that cannot be read is a
// program disk that is not there: its prompt, then the check again, so that
// a failed check never passes a word as correct.
list_node* check_segment() {
  for (;;) {
    check_program_disk(true);
    show_progress_screen();
    list_node* misses = nullptr;
    if (doc_text_plain) {
      if (check_plain_words(&misses)) return misses;
    } else {
      misses = spell_cmd(SPELL_CHECK, text_start, text_end, 0);
      if (spell_error == spell_ok) return misses;
    }
    free_list(misses);
    disk_prompt(prompt_program_disk, start_drive);
  }
}

// One document, segment by segment; afterwards the document's lists and
// text_buf are released.
void check_document() {
  segment_number = -1;
  doc_done = false;
  free_pair_list(replace_list);
  replace_list = nullptr;
  text_buf = static_cast<char*>(heap_alloc(static_cast<size_t>(read_size) + text_room));
  if (text_buf == nullptr) start_failed();
  text_start = text_buf;
  text_end = text_buf - 1;
  menu_request = false;
  seg_changed = false;
  while (!doc_done) {
    load_segment();
    list_node* miss_list = nullptr;
    bool checked = false;
    if (!menu_request) {
      miss_list = check_segment();
      checked = true;
      if (doc_text_plain && miss_list != nullptr) file_misspelled = true;
      correct_segment(&miss_list);
    }
    save_segment();
    if (checked) free_list(miss_list);
  }
  free_pair_list(replace_list);
  replace_list = nullptr;
  heap_free(text_buf);
  text_buf = text_start = text_end = nullptr;
}

}  // namespace

void show_progress_screen() {
  char title[progress_title_size] = "OF ";
  char suffix[progress_title_size] = "";
  if (document_has_segments()) {
    append_text(suffix, sizeof suffix, ", SEGMENT ");
    append_text(suffix, sizeof suffix, int_to_text(static_cast<int16_t>(segment_number + 1)));
  }
  // A name too long for the field is cut so that the segment number, the
  // line's news, always shows.
  size_t room = sizeof title - 1 - std::strlen(title) - std::strlen(suffix);
  size_t name_length = strnlen(doc_name, sizeof doc_name);
  if (name_length > room) name_length = room;
  std::strncat(title, doc_name, name_length);
  append_text(title, sizeof title, suffix);

  set_window(0, full_right, 0, 23);
  clear_window();
  text_attr = attr_cyan;
  print_centred("CHECKING SPELLING", 4);
  print_centred(title, 7);
  // A plain file's later loads start where the earlier ones left off.
  long long percent = 0;
  if (doc_text_plain) {
    size_t offset = 0, length = 0, size = 0;
    plain_load_place(&offset, &length, &size);
    if (size != 0) percent = static_cast<long long>(offset) * 100 / static_cast<long long>(size);
  }
  char line[40];
  std::snprintf(line, sizeof line, "PERCENT CHECKED:   %s", int_to_text(static_cast<int16_t>(percent)));
  print_centred(line, 14);
}

void program_entry() {
  dos_set_vector(0x24, critical_error_handler);
  platform_set_power_off_hook(discard_unsaved_file);
  start_drive = current_drive();
  screen_init();
  set_window(0, full_right, 0, 23);
  set_cursor_shape(cursor_hidden);
  read_parameters();
  read_size = read_size_default;
  text_buf = text_start = text_end = nullptr;
  menu_request = false;
  dicts_loaded = false;

  if (doc_text_plain) {
    show_title_screen();
    check_document();
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
    int status = plain_save_failed ? exit_status_not_saved : exit_status_ok;
    close_plain_document();
    exit_program(status);
  }
  for (;;) {
    int16_t choice = title_and_menu();
    if (choice != menu_check_spelling) break;
    if (find_document() == key_f2) continue;
    check_document();
  }
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  exit_program(exit_status_ok);
}
