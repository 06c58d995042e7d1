// spell_check_words: the words of text from every way in but the data-disk
// document, looked up in one check pass and then in the exact-form table.
#include "engine.h"

#include "text.h"
#include "words.h"

#include <cstring>
#include <vector>

namespace {

bool holds_high_byte(const char* word, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (static_cast<uint8_t>(word[i]) >= 0x80) return true;
  return false;
}

// Whether the word holds a letter beyond the Latin alphabets (U+0250 on,
// but for the combining accents and Latin Extended Additional: Greek,
// Cyrillic, the CJK scripts ...): no English word is spelt with one, so the
// dictionaries cannot judge it and it is passed over whole.
bool holds_other_script(const char* word, size_t length) {
  const char* end = word + length;
  for (const char* p = word; p < end;) {
    char32_t cp = 0;
    const int n = utf8_sequence(p, end, &cp);
    const bool latin = cp < 0x250 || (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x1E00 && cp <= 0x1EFF);
    if (n > 1 && !latin) return true;
    p += n > 0 ? n : 1;
  }
  return false;
}

list_node* engine_check(char* first, char* last) { return spell_cmd(SPELL_CHECK, first, last, 0); }

}  // namespace

int16_t spell_check_words(const char* const* words, const size_t* lengths, size_t count, bool* accepted,
                          spell_range_check check) {
  if (check == nullptr) check = engine_check;
  // The words the pass takes, set apart by blanks, which its scanner takes
  // back exactly as they are (letters and inner apostrophes only).
  std::vector<char> text;
  std::vector<size_t> starts, asked;
  size_t room = 1;
  for (size_t i = 0; i < count; ++i) room += lengths[i] + 1;
  text.reserve(room);
  starts.reserve(count);
  asked.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t n = lengths[i];
    accepted[i] = false;
    if (n < 2) {
      accepted[i] = true;
    } else if (holds_high_byte(words[i], n)) {
      accepted[i] = !spell_exact_available() || holds_other_script(words[i], n) ||
                    spell_exact_accepts(words[i], n) || spell_personal_accepts(words[i], n);
    } else if (n > static_cast<size_t>(max_word_len)) {
      accepted[i] = spell_exact_accepts(words[i], n) || spell_personal_accepts(words[i], n);
    } else {
      starts.push_back(text.size());
      asked.push_back(i);
      text.insert(text.end(), words[i], words[i] + n);
      text.push_back(' ');
    }
  }
  if (asked.empty()) return spell_ok;
  text.push_back(0);
  char* first = text.data();
  list_node* misses = check(first, first + text.size() - 2);
  const int16_t error = spell_error;
  std::vector<bool> missed(asked.size(), false);
  size_t k = 0;
  for (const list_node* m = misses; m != nullptr; m = m->link) {
    const size_t at = static_cast<size_t>(m->value - first);
    while (k < starts.size() && starts[k] < at) ++k;
    if (k < starts.size() && starts[k] == at) missed[k] = true;
  }
  free_list(misses);
  for (size_t j = 0; j < asked.size(); ++j) {
    const size_t i = asked[j];
    accepted[i] = !missed[j] || spell_exact_accepts(words[i], lengths[i]);
  }
  spell_error = error;
  return error;
}
