// The engine's side of the extended suggester: which suggester is chosen, the
// index read in place from the disk's mapped SUGGIDX.BIN or built from the
// loaded dictionaries (both walked, the size levels from WORDLVL.BIN), the
// user dictionary's words, and SPELL_SUGGEST_EXTENDED.
#include "extended_cmd.h"

#include "dictionary.h"
#include "exact_forms.h"
#include "index_file.h"
#include "platform.h"
#include "suggest.h"
#include "suggest_extended.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

// The size level the exact-form table's words are ranked at (scowl's
// rarest): WORDLVL.BIN has none for them.
constexpr uint8_t level_exact_form = 95;

suggester chosen = suggester::classic;
extended_index ext_index;
// The disk's SUGGIDX.BIN while ext_index reads its arrays from it.
mapped_disk_file index_map;
extended_index exact_index;  // the exact-form table's words
bool defer_requested = false;  // spell_defer_extended_index
bool taking = false;           // SPELL_INIT left the index to a walk of the program's
bool walk_begun = false;       // that walk has given a word

// Walk visits: into the builder in walk order, or kept to add when missing.
void collect_main(void* context, const walk_word& w) {
  // Only entries a lookup decides on make a word correct: only they are
  // offered.
  if (w.decides)
    add_index_word(*static_cast<extended_index*>(context), std::string_view(w.text, static_cast<size_t>(w.length)),
                   level_unknown);
}

void collect_fast(void* context, const walk_word& w) {
  if (w.decides)
    add_index_word_if_missing(*static_cast<extended_index*>(context),
                              std::string_view(w.text, static_cast<size_t>(w.length)), level_unknown);
}

}  // namespace

void spell_choose_suggester(suggester kind) { chosen = kind; }
suggester spell_chosen_suggester() { return chosen; }
int16_t spell_suggest_code() { return chosen == suggester::extended ? SPELL_SUGGEST_EXTENDED : SPELL_SUGGEST; }

bool choose_suggester(const char* option, suggester fallback, suggester& kind, char* error, size_t error_size) {
  const char* name = option != nullptr && *option != 0 ? option : std::getenv("ORTHOVA_SUGGESTIONS");
  if (name == nullptr || *name == 0) {
    kind = fallback;
    return true;
  }
  std::string_view n = name;
  if (n == "classic") {
    kind = suggester::classic;
    return true;
  }
  if (n == "extended") {
    kind = suggester::extended;
    return true;
  }
  std::snprintf(error, error_size, "unknown suggestions \"%s\"%s (known: classic, extended)", name,
                option != nullptr && *option != 0 ? "" : " in ORTHOVA_SUGGESTIONS");
  return false;
}

void build_from_walks(extended_index& index) {
  int16_t error = spell_error;
  begin_extended_index(index);
  spell_walk(walk_main, collect_main, &index);
  // The fast dictionary's words are main words on a disk the compiler made;
  // any that are not are added.
  spell_walk(walk_fast, collect_fast, &index);
  finish_extended_index(index, false);
  // The walks' outcomes are not the command's: a dictionary that could not
  // be walked offers fewer words.
  spell_error = error;
}

// The exact-form table's words (McCarthy, café) in an index of their own,
// walked beside the dictionaries' one, so that that one and its levels file
// are the same with or without a table. Ranked as the rarest words: a
// dictionary word as near goes first.
void build_exact_index() {
  clear_extended_index(exact_index);
  if (!exact_form_words().empty()) build_extended_index(exact_index, exact_form_words(), level_exact_form);
}

// The levels from WORDLVL.BIN, once the dictionaries' words are in.
void apply_level_file() {
  std::vector<uint8_t> levels = read_disk_file(word_level_file, 12 + ext_index.count);
  if (!levels.empty()) apply_word_levels(ext_index, levels.data(), levels.size());
}

// The user words, as the table took them in (the file is not read again).
void add_user_words() {
  if (user_dict != nullptr)
    for (const std::string& word : user_table_words()) add_extended_word(ext_index, word, level_user);
}

void complete_index() {
  apply_level_file();
  build_exact_index();
  add_user_words();
}

constexpr bool sources_extend_check_table() {
  if (std::size(extended_index_sources) != std::size(check_table_sources) + 1) return false;
  for (size_t i = 0; i < std::size(check_table_sources); ++i)
    if (std::string_view(extended_index_sources[i]) != check_table_sources[i]) return false;
  return true;
}
static_assert(sources_extend_check_table(), "the extended index's sources are the check table's and one more");

// Far more than any disk's index takes.
constexpr size_t max_index_file = size_t{64} << 20;

// Empties both indexes, and releases the file they read in place.
void drop_extended_index() {
  clear_extended_index(ext_index);
  clear_extended_index(exact_index);
  if (index_map.bytes != nullptr) unmap_disk_file(index_map);
}

// The disk's SUGGIDX.BIN as the index, read in place, when it was made from
// the disk's files as they are now and is whole; the file stays mapped while
// the index is in use.
bool read_index_file() {
  // The index's sources are the dictionary files, whose checksum the check
  // table has usually taken already, and then the levels file.
  uint64_t sources;
  if (!checksum_dictionary_files(sources)) return false;
  mapped_disk_file levels = map_disk_file(extended_index_sources[std::size(check_table_sources)], size_t{256} << 20);
  if (levels.bytes == nullptr) return false;
  sources = spell_checksum_add(sources, levels.bytes, levels.size);
  unmap_disk_file(levels);
  mapped_disk_file file = map_disk_file(extended_index_file, max_index_file);
  if (file.bytes == nullptr) return false;
  if (!view_extended_index(file.bytes, file.size, sources, ext_index)) {
    unmap_disk_file(file);
    return false;
  }
  index_map = file;
  return true;
}

void prepare_extended_index() {
  if (spell_chosen_suggester() != suggester::extended) return;
  if (!defer_requested) {
    build_engine_extended_index();
    return;
  }
  // The program's walk fills it; room is made at its first word, so that a
  // program that maps its table instead (no walk) reserves none.
  drop_extended_index();
  taking = true;
  walk_begun = false;
}

void build_engine_extended_index() {
  int16_t error = spell_error;
  taking = false;
  drop_extended_index();
  if (read_index_file()) {
    // The table's index from the same file, when it was made from the
    // table loaded now.
    if (exact_form_words().empty() ||
        !view_exact_index(index_map.bytes, index_map.size, exact_forms_checksum(), exact_index))
      build_exact_index();
    add_user_words();
  } else {
    build_from_walks(ext_index);
    complete_index();
  }
  spell_error = error;
}

void spell_defer_extended_index(bool defer) { defer_requested = defer; }

void spell_extended_take(int16_t dictionary, const walk_word& w) {
  if (!taking || !w.decides) return;
  if (!walk_begun) begin_extended_index(ext_index);
  walk_begun = true;
  std::string_view text(w.text, static_cast<size_t>(w.length));
  if (dictionary == walk_main)
    add_index_word(ext_index, text, level_unknown);
  else
    add_index_word_if_missing(ext_index, text, level_unknown);
}

void spell_extended_taken() {
  if (!taking) return;
  taking = false;
  int16_t error = spell_error;
  if (ext_index.count == 0 && ext_index.if_missing.empty()) {
    clear_extended_index(ext_index);  // nothing walked: the first request builds it
    return;
  }
  finish_extended_index(ext_index, false);
  complete_index();
  spell_error = error;
}

const extended_index& engine_extended_index() { return ext_index; }
const extended_index& engine_exact_index() { return exact_index; }

void release_extended_index() {
  drop_extended_index();
  taking = false;
}

void note_user_word(const char* word) {
  if (ext_index.built && user_find(user_dict, word)) add_extended_word(ext_index, word, level_user);
}

list_node* suggest_extended(char* first, char* last, int16_t count) {
  char word[word_buf_size];
  take_request_word(first, last, word);
  if (std::strlen(word) < 2 || count <= 0) return nullptr;
  if (!ext_index.built) build_engine_extended_index();
  // The sound-alike key is English's: another language's index has no
  // buckets.
  const suggest_language language = disk_language();
  if (language == suggest_language::english) add_sound_buckets(ext_index);
  std::vector<std::string> found =
      extended_suggestions(ext_index, word, count, missp_lookup(comm_missp, word), &exact_index, language);
  list_node* list = nullptr;
  list_node* tail = nullptr;
  for (const std::string& s : found) {
    char* text = heap_text(s.size());
    list_node* node = text == nullptr ? nullptr : new_list_node();
    if (node == nullptr) {  // left out, as the classic suggestions leave one out
      heap_free(text);
      continue;
    }
    std::memcpy(text, s.c_str(), s.size() + 1);
    node->value = text;
    node->link = nullptr;
    (tail == nullptr ? list : tail->link) = node;
    tail = node;
  }
  return list;
}
