// UNDO for a plain document: each correction first records the segment as
// it stood (its text, the misspelled words left, the word offered, the
// replace-all pairs and the counts), and F8 puts the newest record back,
// taking back the user-dictionary add that went with it.
#include "correct.h"

#include "document.h"
#include "engine.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct undo_step {
  std::string text;           // text_start to text_end
  std::vector<long> entries;  // each miss_list entry's offset from text_start
  size_t current = 0;         // cur_entry's index in entries
  size_t pairs = 0;           // replace_list's length
  bool changed = false;       // seg_changed
  int32_t corrected = 0;      // words_corrected
  std::string added;          // the word F6 added to the user dictionary
};

std::vector<undo_step> history;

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

}  // namespace

void undo_clear() { history.clear(); }

bool undo_available() { return !history.empty(); }

bool undo_worth_a_stop() {
  if (seg_changed) return true;
  for (const undo_step& step : history)
    if (!step.added.empty()) return true;
  return false;
}

void undo_record(const list_node* head) {
  undo_step step;
  long length = text_end - text_start + 1;
  if (length > 0) step.text.assign(text_start, static_cast<size_t>(length));
  for (const list_node* e = head; e != nullptr; e = e->link) {
    if (e == cur_entry) step.current = step.entries.size();
    step.entries.push_back(e->value - text_start);
  }
  step.pairs = pair_count();
  step.changed = seg_changed;
  step.corrected = words_corrected;
  history.push_back(std::move(step));
}

void undo_note_add(const char* word) {
  if (!history.empty()) history.back().added = word;
}

undo_outcome undo_last(list_node** head) {
  if (history.empty()) return undo_outcome::nothing;
  undo_step step = std::move(history.back());
  history.pop_back();

  // The list is built afresh before anything is let go, so that a failed
  // allocation leaves the segment as it is.
  list_node* rebuilt = nullptr;
  list_node** tail = &rebuilt;
  for (long offset : step.entries) {
    *tail = list_append(text_start + offset, nullptr);
    if (*tail == nullptr) {
      free_list(rebuilt);
      history.push_back(std::move(step));
      return undo_outcome::no_memory;
    }
    tail = &(*tail)->link;
  }
  free_list(*head);
  *head = rebuilt;
  cur_entry = rebuilt;
  for (size_t i = 0; i < step.current && cur_entry != nullptr; ++i) cur_entry = cur_entry->link;

  std::memset(text_start, 0, static_cast<size_t>(text_buf_size));
  std::memcpy(text_start, step.text.data(), step.text.size());
  text_end = text_start + step.text.size() - 1;
  keep_pairs(step.pairs);
  seg_changed = step.changed;
  words_corrected = step.corrected;

  if (step.added.empty()) return undo_outcome::undone;
  return spell_take_back_user_word(step.added.c_str()) == take_back_result::taken_back
             ? undo_outcome::undone
             : undo_outcome::add_kept;
}
