// UNDO for a plain document, back to the start of the current file. Each
// part (load) of the file keeps where it began, the offsets of its misspelled
// words as checked, and every answer given in it, in order: small records,
// never copies of the text. F8 loads the part of the newest answer again from
// the file as it was read, answers its words as they were answered up to that
// one, and offers that word again, taking back the user-dictionary add that
// went with it. A part whose corrected text was already written out is cut
// off the temporary file again when it is saved anew.
#include "correct.h"
#include "internal.h"

#include "document.h"
#include "engine.h"
#include "screen.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct answer {
  uint16_t at = 0;     // the word's offset from text_start, as the text stood
  int16_t key = 0;     // key_f4, key_f5 or key_f6
  std::string word;    // the field as it was taken into the text
  std::string added;   // the word F6 added to the user dictionary
};

struct part_record {
  plain_part_mark mark;
  std::vector<uint16_t> misses;  // the checked words' offsets, before the replace-all pairs
  size_t pairs = 0;              // replace_list's length as the part began
  bool changed = false;          // seg_changed then
  int32_t corrected = 0;         // words_corrected then
  std::vector<answer> answers;
};

// The current file's parts that hold answers, then the part on screen.
std::vector<part_record> parts;

size_t pair_count() {
  size_t n = 0;
  for (const pair_record* r = replace_list; r != nullptr; r = r->link) ++n;
  return n;
}

// Cuts replace_list back to its first n pairs.
void keep_pairs(size_t n) {
  pair_record** link = &replace_list;
  for (size_t i = 0; i < n && *link != nullptr; ++i) link = &(*link)->link;
  free_pair_list(*link);
  *link = nullptr;
}

// The part's checked list as a new list over text_buf, or null (and *failed
// set) when an entry could not be allocated.
list_node* rebuild_misses(const part_record& part, bool* failed) {
  list_node* rebuilt = nullptr;
  list_node** tail = &rebuilt;
  *failed = false;
  for (uint16_t offset : part.misses) {
    *tail = list_append(text_start + offset, nullptr);
    if (*tail == nullptr) {
      free_list(rebuilt);
      *failed = true;
      return nullptr;
    }
    tail = &(*tail)->link;
  }
  return rebuilt;
}

// Gives the part's answers again, from the one at cur_entry on: the text,
// the list and the replace-all pairs come out as they stood after each. The
// add to the user dictionary of an F6 is still there and is not made again;
// a replacement that did not fit then is refused again, without its notice.
void answer_again(const std::vector<answer>& answers) {
  char field[edit_field_size];
  memory_notice_held = true;
  for (const answer& a : answers) {
    // Every word offered gets an answer before the next is offered, so the
    // answer's word is the current one; a list that went another way (it
    // cannot) ends the replay rather than answering the wrong word.
    if (cur_entry == nullptr || cur_entry->value != text_start + a.at) break;
    std::memset(field, 0, sizeof field);
    std::memcpy(field, a.word.data(), a.word.size());
    if (a.key == key_f4)
      replace_one(field, cur_entry);
    else
      replace_all(field, cur_entry);
    cur_entry = cur_entry->link;
  }
  memory_notice_held = false;
}

}  // namespace

void undo_start_part(const list_node* head) {
  // A file's first load starts its undo afresh; an earlier part without
  // answers has nothing to take back.
  if (load_index == 0) parts.clear();
  if (!parts.empty() && parts.back().answers.empty()) parts.pop_back();
  part_record part;
  part.mark = plain_current_part();
  for (const list_node* e = head; e != nullptr; e = e->link)
    part.misses.push_back(static_cast<uint16_t>(e->value - text_start));
  part.pairs = pair_count();
  part.changed = seg_changed;
  part.corrected = words_corrected;
  parts.push_back(std::move(part));
}

void undo_record(int16_t key, const char* word) {
  if (parts.empty() || cur_entry == nullptr) return;
  answer a;
  a.at = static_cast<uint16_t>(cur_entry->value - text_start);
  a.key = key;
  a.word.assign(word, strnlen(word, edit_max_chars));
  parts.back().answers.push_back(std::move(a));
}

void undo_note_add(const char* word) {
  if (!parts.empty() && !parts.back().answers.empty()) parts.back().answers.back().added = word;
}

undo_outcome undo_last(list_node** head) {
  // The newest answer is in the part on screen or, when that has none, in
  // the last part before it that has any.
  size_t at = parts.size();
  while (at > 0 && parts[at - 1].answers.empty()) --at;
  if (at == 0) return undo_outcome::nothing;
  part_record& part = parts[at - 1];

  // The list is built before anything is let go, so that a failed
  // allocation leaves everything as it is.
  bool failed = false;
  list_node* rebuilt = rebuild_misses(part, &failed);
  if (failed) return undo_outcome::no_memory;
  answer undone = std::move(part.answers.back());
  part.answers.pop_back();
  parts.resize(at);

  plain_return_to_part(part.mark);
  free_list(*head);
  cur_entry = rebuilt;
  keep_pairs(part.pairs);
  seg_changed = part.changed;
  words_corrected = part.corrected;
  // As when the part began: the pairs recorded before it apply first, and
  // the list's head is the first word left after them (answered words stay
  // in the list behind cur_entry until the part is done).
  apply_replace_list();
  *head = cur_entry;
  answer_again(part.answers);

  if (undone.added.empty()) return undo_outcome::undone;
  return spell_take_back_user_word(undone.added.c_str()) == take_back_result::taken_back ? undo_outcome::undone
                                                                                          : undo_outcome::add_kept;
}
