/*
 * Turns fuzz bytes into dictionary files or into text and drives the spelling commands over them.
 * Each entry starts the machine, writes its files through put, then hands a callback to run_cycle,
 * which brackets it between SPELL_INIT and SPELL_TERM. Results are freed without being compared,
 * so a failure shows only as a crash, an abort or a sanitizer report. The directory lasts for the
 * whole process, so a file that an entry does not write keeps what an earlier call left there.
 */
#include "fuzz_entries.h"

#include "dictionary.h"
#include "exact_forms.h"
#include "extended_cmd.h"
#include "hand_dict.h"
#include "headless.h"
#include "platform.h"
#include "screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Never deleted, so the exit handler can still read the path whatever the order of static
// destruction.
std::string* dir_made = nullptr;

void remove_disk_dir() {
  std::error_code ignored;
  // The error_code overload reports failure through its argument, so a failed removal does not
  // throw during exit.
  std::filesystem::remove_all(*dir_made, ignored);
}

// The temporary directory of drive A, removed when the process exits.
const std::string& disk_dir() {
  if (!dir_made) {
    char name[] = "/tmp/orthova-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, which is why name is a writable array and is copied only
    // afterwards.
    if (!mkdtemp(name)) std::abort();
    dir_made = new std::string(name);
    std::atexit(remove_disk_dir);
  }
  return *dir_made;
}

void put(const char* name, const std::string& bytes) {
  std::string path = disk_dir() + "/" + name;
  // "wb" truncates, so a short input leaves no tail of a longer one from an earlier call.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A small pair of good dictionaries: a few words of several letters, the
// second table used, some letters without entries.
void put_good_dictionaries() {
  hand_letter a{{{"am", "an"}, {"and", "ant"}}, {{"ape"}, {"are", "art"}}};
  hand_letter b{{{"bad", "bag"}, {"bat", "bed"}}, {{"bet", "bid"}, {"big", "bog"}}};
  hand_letter t{{{"tea", "the"}}, {{"then", "this"}}};
  // Slots are letters counted from a = 0: 20 slots reach t (19), 26 reach z (25). Slots not
  // assigned below stay empty.
  std::vector<hand_letter> fast(20), main(26);
  fast[0] = a;
  fast[19] = t;
  main[0] = a;
  main[1] = b;
  main[19] = t;
  main[25] = hand_letter{{{"zoo"}}, {}};
  hand_files f = hand_dictionary(fast), m = hand_dictionary(main);
  put("FASTDICT.IDX", f.index);
  put("FASTDICT.HUF", f.data);
  put("MAINDICT.IDX", m.index);
  put("MAINDICT.HUF", m.data);
}

void start_machine() {
  headless_start();
  platform_map_drive(0, disk_dir().c_str());
  dos_select_disk(0);
  screen_init();
  set_window(0, full_right, 0, 23);
}

// Runs the command over a copy of text in a buffer of exactly its size, so
// that a read past the range's last byte is caught.
void run_over(const std::string& text, int16_t code) {
  // An empty text has no last byte: the end pointer below would fall before the buffer.
  if (text.empty()) return;
  char* buffer = static_cast<char*>(std::malloc(text.size()));
  if (!buffer) std::abort();
  std::memcpy(buffer, text.data(), text.size());
  // The end pointer is inclusive: for 3 bytes it is buffer + 2. No zero byte follows the text, so
  // the command has to stop by that pointer.
  list_node* result = spell_cmd(code, buffer, buffer + text.size() - 1, 0);
  free_list(result);
  std::free(buffer);
}

void check_text(const std::string& text, int16_t code) { run_over(text, code); }

// Checks a text with a word of every letter, in several cases, and more than
// 25 words so that the percentage line is drawn.
void check_every_letter() {
  std::string text;
  // Each letter gives two words, 'a' making "aat Aig ", so the loop alone yields 52. Subtracting
  // 32 turns an ASCII small letter into its capital.
  for (char c = 'a'; c <= 'z'; ++c) {
    text += c;
    text += "at ";
    text += static_cast<char>(c - 32);
    text += "ig ";
  }
  text += "am an and ant ape are art bad bag bat bed bet bid big bog tea the then this zoo "
          "AND The McDonald 'tis zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz";
  check_text(text, SPELL_CHECK);
  check_text(text, SPELL_CHECK_FAST);
}

// body is a plain function pointer, so a lambda passed here cannot capture; its input has to be
// static or built inside it.
void run_cycle(void (*body)()) {
  free_list(spell_cmd(SPELL_INIT, nullptr, nullptr, 0));
  body();
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
}

}  // namespace

int fuzz_dictionary(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Bytes 01 02 ask for an index of 258 bytes. If the whole input is 10 bytes, n is cut to 8 and
  // the data file comes out empty.
  size_t n = static_cast<size_t>(data[0]) << 8 | data[1];
  if (n > size - 2) n = size - 2;
  std::string index(reinterpret_cast<const char*>(data) + 2, n);
  std::string blocks(reinterpret_cast<const char*>(data) + 2 + n, size - 2 - n);
  start_machine();
  put("FASTDICT.IDX", index);
  put("FASTDICT.HUF", blocks);
  put("MAINDICT.IDX", index);
  put("MAINDICT.HUF", blocks);
  put("HUFFTREE.BIN", hand_tree_file());
  put("USERDICT.TXT", "  colour  \x1A");
  run_cycle(check_every_letter);
  return 0;
}

int fuzz_tree(const uint8_t* data, size_t size) {
  start_machine();
  put_good_dictionaries();
  put("HUFFTREE.BIN", std::string(reinterpret_cast<const char*>(data), size));
  put("USERDICT.TXT", "  colour  \x1A");
  run_cycle(check_every_letter);
  return 0;
}

int fuzz_user_dict(const uint8_t* data, size_t size) {
  start_machine();
  put_good_dictionaries();
  put("HUFFTREE.BIN", hand_tree_file());
  put("USERDICT.TXT", std::string(reinterpret_cast<const char*>(data), size));
  run_cycle([] {
    check_every_letter();
    // Added after the first check and looked up before SPELL_TERM, so the second check runs in the
    // same cycle as the addition.
    run_over("zorp", SPELL_ADD_USER);
    check_text("zorp Zorp", SPELL_CHECK_FAST);
  });
  return 0;
}

namespace {
// Carries the input to the captureless lambda in fuzz_check, and so must be assigned before
// run_cycle.
std::string fuzz_text;
}  // namespace

int fuzz_check(const uint8_t* data, size_t size) {
  start_machine();
  put_good_dictionaries();
  put("HUFFTREE.BIN", hand_tree_file());
  put("USERDICT.TXT", "  colour  \x1A");
  fuzz_text.assign(reinterpret_cast<const char*>(data), size);
  run_cycle([] {
    check_text(fuzz_text, SPELL_CHECK);
    check_text(fuzz_text, SPELL_CHECK_FAST);
    run_over(fuzz_text, SPELL_ADD_USER);
    // Repeats the fast check on the same text, now that the add command has run.
    check_text(fuzz_text, SPELL_CHECK_FAST);
  });
  return 0;
}

namespace {

// Aborts when the file is absent, so the dictionaries and the tree must be written first.
std::string read_disk_file(const char* name) {
  std::string bytes;
  FILE* f = std::fopen((disk_dir() + "/" + name).c_str(), "rb");
  if (!f) std::abort();
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

// Looks up every table word in the forms the table judges, and asks both
// suggesters about the first few.
void ask_exact_forms() {
  // The empty string does reach the lookup, since spell_exact_accepts is called directly and not
  // through run_over.
  std::vector<std::string> asked = {"McCarthy", "MCCARTHY's", "caf\xc3\xa9", "CAF\xc3\x89'S", "x's", "'s", ""};
  for (std::string_view w : exact_form_words()) {
    std::string s(w);
    asked.push_back(s);
    asked.push_back(s + "'s");
    asked.push_back(s + "\xe2\x80\x99S");
    std::string lower = s;
    // Sets bit 0x20 on every byte: 'M' (0x4D) becomes 'm' (0x6D), but a byte 0xC3 would become
    // 0xE3. The later loop changes only A to Z.
    for (char& c : lower) c = static_cast<char>(c | 0x20);
    asked.push_back(lower);
  }
  for (const std::string& w : asked) spell_exact_accepts(w.data(), w.size());
  size_t n = 0;
  for (std::string_view w : exact_form_words()) {
    // Stops at the ninth word, which bounds the suggestion work however large the table is.
    if (++n > 8) break;
    std::string lower(w);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
    run_over(lower, SPELL_SUGGEST);
    run_over(lower, SPELL_SUGGEST_EXTENDED);
  }
}

}  // namespace

int fuzz_exact_forms(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  start_machine();
  put_good_dictionaries();
  put("HUFFTREE.BIN", hand_tree_file());
  put("USERDICT.TXT", "  colour  \x1A");
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    put(exact_form_file, rest);  // the file as it is
  } else {
    // The words, zero-separated, in a table made for these dictionaries.
    std::vector<std::string> words;
    size_t at = 0;
    // "a", zero, zero, "b" gives "a", "" and "b". A final zero adds no empty word, because at then
    // equals the size and the loop ends.
    while (at < rest.size()) {
      size_t end = rest.find('\0', at);
      if (end == std::string::npos) end = rest.size();
      words.push_back(rest.substr(at, end - at));
      at = end + 1;
    }
    // The check value is computed from the index and tree as read back from the disk, so both must
    // already be written in the form this cycle will use.
    std::vector<uint8_t> file =
        encode_exact_forms(words, exact_disk_check(read_disk_file("MAINDICT.IDX"), read_disk_file("HUFFTREE.BIN")));
    put(exact_form_file, std::string(file.begin(), file.end()));
  }
  run_cycle(ask_exact_forms);
  return 0;
}
