// spell_cmd: the engine's one entry point, its state, SPELL_INIT and
// SPELL_TERM.
#include "decode_table.h"
#include "extended_cmd.h"
#include "dictionary.h"
#include "exact_forms.h"
#include "suggest.h"

#include "platform.h"

int16_t spell_error = 0;
letter_index fast_index{};
letter_index main_index{};
tree_node* huff_tree = nullptr;
tree_node* comm_missp = nullptr;
bool dict_utf8_words = false;

bool spell_words_in_utf8() { return dict_utf8_words; }


namespace {

// True from SPELL_INIT (whatever its outcome) to SPELL_TERM: only then is
// there engine state for the other commands to use.
bool engine_live = false;

// Item names of SPELL_INIT's failure list. Constant: free_list leaves them.
char item_pool[] = "memory_buf[]";
char item_fast[] = "FASTDICT.HUF";
char item_main[] = "MAINDICT.HUF";
char item_user[] = "USERDICT.TXT";
char item_personal[] = "PERSONAL.TXT";
char item_tree[] = "HUFFTREE.BIN";
char item_missp[] = "comm_missp[]";
char item_exact[] = "EXACTFRM.BIN";

bool list_holds(const list_node* list, const char* item) {
  for (; list; list = list->link)
    if (list->value == item) return true;
  return false;
}

bool valid_range(const char* first, const char* last) { return first && last; }

list_node* spell_term() {
  if (!engine_live) return nullptr;
  heap_free(user_dict);
  user_dict = nullptr;
  user_count = 0;
  forget_run_adds();
  release_personal_list();
  release_elisions();
  free_letter_index(main_index);
  free_letter_index(fast_index);
  free_decode_table(huff_table);
  huff_table = nullptr;
  release_extended_index();
  release_exact_forms();
  pool_release();
  huff_tree = nullptr;
  dict_utf8_words = false;
  comm_missp = nullptr;
  engine_live = false;
  return nullptr;
}

// Appends a failed step's item to SPELL_INIT's failure list. When no node
// can be had the failure is still reported, through spell_error.
list_node* note_failure(char* item, list_node* failed) {
  list_node* listed = list_append(item, failed);
  if (!list_holds(listed, item)) spell_error = spell_unlisted_failure;
  return listed;
}

list_node* spell_init() {
  if (engine_live) spell_term();  // a second SPELL_INIT starts afresh
  engine_live = true;
  list_node* failed = nullptr;
  if (!pool_start()) failed = note_failure(item_pool, failed);
  if (!load_dictionary(kind_memory, fast_index, "FASTDICT.HUF", "FASTDICT.IDX"))
    failed = note_failure(item_fast, failed);
  bool main_loaded = load_dictionary(kind_disk, main_index, "MAINDICT.HUF", "MAINDICT.IDX");
  if (!main_loaded) failed = note_failure(item_main, failed);
  if (!load_user_dict("USERDICT.TXT")) failed = note_failure(item_user, failed);
  if (!load_personal_list()) failed = note_failure(item_personal, failed);
  huff_tree = load_huff_tree("HUFFTREE.BIN");
  if (!huff_tree) failed = note_failure(item_tree, failed);
  // Only another language's disk (words in UTF-8) may hold elisions: the
  // English disks' start makes no file call for them.
  if (dict_utf8_words) load_elisions();
  load_disk_language(dict_utf8_words);
  // Only a speed-up: without it (no memory) the bit decoder serves.
  huff_table = build_decode_table(huff_tree);
  comm_missp = build_comm_missp();
  if (!comm_missp) failed = note_failure(item_missp, failed);
  // A damaged table, or another disk's, is named like a damaged dictionary:
  // the disk is not the one it claims to be. It is judged against the main
  // dictionary and the tree, so only once they have loaded: a damaged index
  // is not blamed on the table as well.
  if (exact_forms_wanted() && main_loaded && huff_tree && !load_exact_forms())
    failed = note_failure(item_exact, failed);
  prepare_extended_index();
  return failed;
}

list_node* spell_check(char* first, char* last, bool with_main) {
  if (!engine_live || !valid_range(first, last)) return nullptr;
  return check_range(fast_index, with_main ? &main_index : nullptr, "MAINDICT.HUF", huff_tree,
                     user_dict, first, last);
}

list_node* spell_suggest(char* first, char* last, int16_t count) {
  if (!engine_live || !valid_range(first, last) || first > last) return nullptr;
  list_node* list = make_suggestions(main_index, "MAINDICT.HUF", huff_tree, comm_missp, first, last, count);
  return with_exact_case_matches(list, first, last, count);
}

list_node* spell_suggest_extended(char* first, char* last, int16_t count) {
  if (!engine_live || !valid_range(first, last) || first > last) return nullptr;
  return suggest_extended(first, last, count);
}

list_node* spell_add_user(char* first, char* last) {
  if (!engine_live || !valid_range(first, last)) return nullptr;
  list_node* result = user_add(user_dict, "USERDICT.TXT", first, last);
  if (result == nullptr && first <= last) {
    char word[word_buf_size];
    const char* start;
    const char* resume;
    next_word(first, first, last, word, &start, &resume);
    note_user_word(word);
  }
  return result;
}

}  // namespace

list_node* spell_cmd(int16_t code, char* first, char* last, int16_t count) {
  spell_error = spell_ok;
  // The code as an unsigned number: negative codes fall outside the table.
  switch (static_cast<uint16_t>(code)) {
    case SPELL_CHECK: return spell_check(first, last, true);
    case SPELL_SUGGEST: return spell_suggest(first, last, count);
    case SPELL_CHECK_FAST: return spell_check(first, last, false);
    case SPELL_ADD_USER: return spell_add_user(first, last);
    case SPELL_INIT: return spell_init();
    case SPELL_TERM: return spell_term();
    case SPELL_SUGGEST_EXTENDED: return spell_suggest_extended(first, last, count);
    default: return nullptr;
  }
}

take_back_result spell_take_back_user_word(const char* word) {
  if (!engine_live || word == nullptr || !last_run_add_is(word)) return take_back_result::kept;
  const bool taken = spell_take_back_last_add();
  return taken && spell_error == spell_ok ? take_back_result::taken_back : take_back_result::kept;
}

bool engine_close(int file) {
  if (dos_close(file) == 0) return true;
  spell_error = spell_close_failed;
  return false;
}
