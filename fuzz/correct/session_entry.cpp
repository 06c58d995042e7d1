// The correction session entry: a segment's text and a key script through
// correct_segment on the headless machine, with the oracles of
// correct_entries.h.
#include "correct_entries.h"
#include "fuzz_bytes.h"
#include "guarded_buffer.h"

#include "../../tests/engine/hand_dict.h"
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
#include <set>
#include <string>
#include <vector>

namespace {

std::string* program_dir = nullptr;

void remove_program_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(*program_dir, ignored);
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_correct_session: %s\n", what);
  std::abort();
}

void put(const char* name, const std::string& bytes) {
  std::string path = *program_dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("cannot write the program disk");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The program disk: small dictionaries (a few words of several letters,
// some with both tables) and HUFFTREE.BIN, written once.
void make_program_disk() {
  if (program_dir) return;
  char name[] = "/tmp/orthova-fuzz-correct-XXXXXX";
  if (!mkdtemp(name)) fail("mkdtemp");
  program_dir = new std::string(name);
  std::atexit(remove_program_dir);

  hand_letter a{{{"a", "am", "an"}, {"and", "ant"}}, {{"ape"}, {"are", "art"}}};
  hand_letter b{{{"bad", "bag"}, {"bat", "bed"}}, {{"bet", "bid"}, {"big", "bog"}}};
  hand_letter c{{{"cat", "cats"}, {"characterization", "checker"}}, {}};
  hand_letter d{{{"dependencies", "document"}}, {}};
  hand_letter t{{{"tea", "the"}}, {{"then", "this"}}};
  hand_letter w{{{"word", "words"}, {"work", "world"}}, {}};
  std::vector<hand_letter> fast(20), main(26);
  fast[0] = a;
  fast[19] = t;
  main[0] = a;
  main[1] = b;
  main[2] = c;
  main[3] = d;
  main[19] = t;
  main[22] = w;
  main[25] = hand_letter{{{"zoo"}}, {}};
  hand_files f = hand_dictionary(fast), m = hand_dictionary(main);
  put("FASTDICT.IDX", f.index);
  put("FASTDICT.HUF", f.data);
  put("MAINDICT.IDX", m.index);
  put("MAINDICT.HUF", m.data);
  put("HUFFTREE.BIN", hand_tree_file());
}

[[noreturn]] void unexpected_stop(int status, bool ran_out) {
  std::fprintf(stderr, "fuzz_correct_session: the program %s (status %d)\n",
               ran_out ? "asked for a key after the script's tail" : "terminated", status);
  std::abort();
}

// The keys a user of the correction screen presses, and some it should not.
constexpr int key_alphabet[] = {
    'a', 'b', 'd', 'e', 'h', 'k', 'n', 'o', 'r', 's', 't', 'w', 'x', 'z', 'A', 'T', 'E', 'H', 'W',
    'Y', 'N', 'y', ' ', '\'', '-', '#', '1', '.', 127, key_tab,
    key_f1, key_f2, key_f3, key_f3, key_f4, key_f4, key_f4, key_f5, key_f5, key_f6, key_f7, key_f8,
    key_f9, key_f10, key_left, key_right, key_right, key_up, key_down, key_home, key_end, key_pgup,
    key_pgdn, key_ins, key_del, key_backspace, key_backspace, key_enter, key_enter, key_esc};
constexpr size_t key_count = sizeof key_alphabet / sizeof key_alphabet[0];

enum : uint8_t {
  flag_shape = 7,        // bits 0-2: how the text is made from its bytes
  flag_mono = 8,
  flag_no_help = 16,
  flag_heap_failure = 32,
  flag_pairs = 64,       // pairs recorded in an earlier segment
  flag_segments = 128,   // a document of several segments
};

// The text from its bytes: as given, or repeated to a length that reaches
// the load size or fills the buffer to its last usable byte.
std::string shape_text(const std::string& bytes, int shape) {
  static constexpr size_t lengths[] = {0, read_size_default, text_buf_size - 1, read_size_default - 1,
                                       0, 4096, text_buf_size - 31, 0};
  size_t target = lengths[shape];
  return repeated_to(bytes, target);
}

struct region {
  size_t at, length;  // in the old text
};

// True when text can be the old text with region i replaced by up to 30
// bytes that hold no zero byte, for every i (a replacement may equal the
// old word). The regions are in order and do not overlap. Only a bounded
// number of alignments is followed; beyond it the answer is true.
bool explained_by_replacements(const std::string& old_text, const std::vector<region>& regions,
                               const std::string& text) {
  size_t first = regions.empty() ? old_text.size() : regions[0].at;
  if (text.compare(0, first, old_text, 0, first) != 0) return false;
  std::set<size_t> positions{first};
  for (size_t i = 0; i < regions.size(); ++i) {
    size_t gap_from = regions[i].at + regions[i].length;
    size_t gap_to = i + 1 < regions.size() ? regions[i + 1].at : old_text.size();
    size_t gap = gap_to - gap_from;
    std::set<size_t> next;
    for (size_t pos : positions) {
      for (size_t r = 0; r <= static_cast<size_t>(edit_max_chars) && pos + r <= text.size(); ++r) {
        if (r > 0 && text[pos + r - 1] == '\0') break;
        size_t after = pos + r;
        if (after + gap > text.size()) break;
        if (text.compare(after, gap, old_text, gap_from, gap) == 0) next.insert(after + gap);
      }
    }
    if (next.empty()) return false;
    if (next.size() > 64) return true;
    positions.swap(next);
  }
  return positions.count(text.size()) > 0;
}

void check_after_session(const std::string& old_text, const std::vector<region>& regions,
                         bool regions_apart, list_node* head) {
  const char* limit = text_buf + text_buf_size;
  if (text_start != text_buf) fail("text_start moved");
  if (text_end < text_start - 1 || text_end + 1 >= limit) fail("text_end outside text_buf or no zero after it");
  for (const char* p = text_end + 1; p < limit; ++p)
    if (*p != '\0') fail("a byte after text_end is not zero");
  const char* previous = text_buf;
  for (const list_node* e = head; e != nullptr; e = e->link) {
    if (e->value < text_buf || e->value > text_end + 1) fail("an entry points outside the text");
    if (e->value < previous) fail("the entries are out of order");
    previous = e->value;
  }
  std::string text(text_start, static_cast<size_t>(text_end - text_start + 1));
  if (text != old_text && !seg_changed) fail("the text changed but seg_changed is clear");
  if (regions_apart) {
    if (!explained_by_replacements(old_text, regions, text))
      fail("the new text is not the old one with the words' places replaced");
  } else {
    // Overlapping places (runs of letters longer than a word): at least the
    // text before the first and after the last place must stand.
    size_t first = regions.empty() ? old_text.size() : regions.front().at;
    size_t last_end = regions.empty() ? old_text.size() : regions.back().at + regions.back().length;
    size_t tail = old_text.size() - last_end;
    if (text.compare(0, first, old_text, 0, first) != 0) fail("the text before the first word changed");
    if (text.size() < tail || text.compare(text.size() - tail, tail, old_text, last_end, tail) != 0)
      fail("the text after the last word changed");
  }
}

}  // namespace

int fuzz_correct_session(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint8_t flags = data[0];
  uint8_t heap_nth = data[1];
  size_t n = static_cast<size_t>(data[2]) << 8 | data[3];
  if (n > size - 4) n = size - 4;
  std::string old_text = shape_text(std::string(reinterpret_cast<const char*>(data) + 4, n), flags & flag_shape);
  const uint8_t* keys = data + 4 + n;
  size_t key_bytes = size - 4 - n;
  bool heap_failure = (flags & flag_heap_failure) != 0 && heap_nth != 0;

  make_program_disk();
  put("USERDICT.TXT", "  colour  \x1A");
  if (flags & flag_no_help) {
    std::filesystem::remove(*program_dir + "/HELP.TXT");
  } else {
    put("HELP.TXT", "Help for the correction screen.\r\nF2 leaves.\r\n@ignored");
  }

  headless_start((flags & flag_mono) != 0);
  headless_set_stop(unexpected_stop);
  platform_map_drive(0, program_dir->c_str());
  dos_select_disk(0);
  screen_init();
  set_window(0, full_right, 0, 23);
  start_drive = 0;
  data_drive = 0;
  list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  if (failed != nullptr) fail("SPELL_INIT failed");

  menu_request = false;
  replace_list = nullptr;
  seg_changed = false;
  std::memset(doc_name, 0, sizeof doc_name);
  std::strcpy(doc_name, "essay");
  seg_file_count = (flags & flag_segments) ? 2 : 1;
  last_load = 0;
  segment_number = (flags & flag_segments) ? 3 : 0;
  if (flags & flag_pairs) {
    remember_pair("teh", "the");
    remember_pair("Wrk", "Work");
    remember_pair("abd", "a bad");
    remember_pair("zo", "");
  }

  // text_buf filled as the shell fills it, between poisoned guard zones so
  // that the sanitizer sees a step outside it.
  text_buf = guarded_alloc(text_buf_size);
  if (text_buf == nullptr) fail("no text_buf");
  std::memset(text_buf, 0, text_buf_size);
  std::memcpy(text_buf, old_text.data(), old_text.size());
  text_start = text_buf;
  text_end = text_buf + old_text.size() - 1;
  list_node* head = spell_cmd(SPELL_CHECK, text_start, text_end, 0);

  std::vector<region> regions;
  bool regions_apart = true;
  for (const list_node* e = head; e != nullptr; e = e->link) {
    size_t at = static_cast<size_t>(e->value - text_buf);
    size_t length = static_cast<size_t>(replaced_length(e->value));
    if (!regions.empty() && at < regions.back().at + regions.back().length) regions_apart = false;
    regions.push_back({at, length});
  }

  for (size_t i = 0; i < key_bytes; ++i) {
    int key = key_alphabet[keys[i] % key_count];
    // The help page has no memory left to fall back on: it ends the program.
    if (heap_failure && key == key_f1) key = key_f7;
    headless_push_key(key);
  }
  // A tail that ends every screen: Esc leaves the editor and the picker,
  // ENTER the no-misspellings screen and the notices.
  for (int i = 0; i < 8; ++i) headless_push_keys({key_esc, key_enter});

  if (heap_failure) heap_fail_alloc(heap_nth);
  correct_segment(&head);
  heap_fail_alloc(0);
  headless_clear_keys();

  check_after_session(old_text, regions, regions_apart, head);

  free_list(head);
  free_pair_list(replace_list);
  replace_list = nullptr;
  guarded_free(text_buf, text_buf_size);
  text_buf = text_start = text_end = nullptr;
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  return 0;
}
