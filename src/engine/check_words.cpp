// spell_check_words: the words of text from every way in but the data-disk
// document, looked up in one check pass and then in the exact-form table.
#include "engine.h"

#include "dictionary.h"
#include "text.h"
#include "words.h"

#include <array>
#include <cstring>
#include <memory>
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

// A word in capitals holding SS, which may stand for ß.
bool capitals_with_ss(const char* word, size_t length) {
  bool ss = false;
  for (size_t i = 0; i < length; ++i) {
    if (word[i] >= 'a' && word[i] <= 'z') return false;
    if (i + 1 < length && word[i] == 'S' && word[i + 1] == 'S') ss = true;
  }
  return ss;
}

list_node* engine_check(char* first, char* last) { return spell_cmd(SPELL_CHECK, first, last, 0); }

// The verdicts without elisions.
int16_t judge_words(const char* const* words, const size_t* lengths, size_t count, bool* accepted,
                    spell_range_check check) {
  // The words the pass takes, set apart by blanks, which its scanner takes
  // back exactly as they are (letters and inner apostrophes only).
  std::vector<char> text;
  std::vector<size_t> starts, asked, direct;
  size_t room = 1;
  for (size_t i = 0; i < count; ++i) room += lengths[i] + 1;
  text.reserve(room);
  starts.reserve(count);
  asked.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t n = lengths[i];
    accepted[i] = false;
    if (n < 2 || (holds_high_byte(words[i], n) && holds_other_script(words[i], n))) {
      accepted[i] = true;
    } else if (dict_utf8_words && n <= static_cast<size_t>(max_word_len) &&
               (holds_high_byte(words[i], n) || capitals_with_ss(words[i], n))) {
      // The dictionaries spell in UTF-8: such a word is theirs to judge,
      // looked up alone (the pass's scanner takes ASCII letters only, and
      // a program's own pass knows nothing of STRASSE for Straße).
      direct.push_back(i);
    } else if (holds_high_byte(words[i], n)) {
      accepted[i] = !spell_exact_available() || spell_exact_accepts(words[i], n) ||
                    spell_personal_accepts(words[i], n);
    } else if (n > static_cast<size_t>(max_word_len)) {
      accepted[i] = spell_exact_accepts(words[i], n) || spell_personal_accepts(words[i], n);
    } else {
      starts.push_back(text.size());
      asked.push_back(i);
      text.insert(text.end(), words[i], words[i] + n);
      text.push_back(' ');
    }
  }
  int16_t direct_error = spell_ok;
  if (!direct.empty()) {
    std::vector<std::array<char, word_buf_size>> copies(direct.size());
    std::vector<const char*> pointers(direct.size());
    for (size_t j = 0; j < direct.size(); ++j) {
      std::memcpy(copies[j].data(), words[direct[j]], lengths[direct[j]]);
      copies[j][lengths[direct[j]]] = 0;
      pointers[j] = copies[j].data();
    }
    std::unique_ptr<bool[]> found(new bool[direct.size()]());
    spell_error = spell_ok;
    check_single_words(fast_index, &main_index, "MAINDICT.HUF", huff_tree, user_dict, pointers.data(),
                       direct.size(), found.get());
    direct_error = spell_error;  // a file that would not open or a block that would not read
    for (size_t j = 0; j < direct.size(); ++j) {
      const size_t i = direct[j];
      accepted[i] = found[j] || spell_exact_accepts(words[i], lengths[i]) ||
                    spell_personal_accepts(words[i], lengths[i]);
    }
  }
  if (asked.empty()) {
    spell_error = direct_error;
    return direct_error;
  }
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
  const int16_t result = error != spell_ok ? error : direct_error;
  spell_error = result;
  return result;
}

}  // namespace

int16_t spell_check_words(const char* const* words, const size_t* lengths, size_t count, bool* accepted,
                          spell_range_check check) {
  if (check == nullptr) check = engine_check;
  int16_t error = judge_words(words, lengths, count, accepted, check);
  // A word the disk's language writes joined to an elided article (l'été,
  // dell'anno) and the dictionaries do not hold whole is the article and
  // the word after it.
  std::vector<size_t> elided;
  std::vector<const char*> rests;
  std::vector<size_t> rest_lengths;
  for (size_t i = 0; i < count; ++i) {
    const size_t article = accepted[i] ? 0 : elided_article(words[i], lengths[i]);
    if (article == 0) continue;
    elided.push_back(i);
    rests.push_back(words[i] + article);
    rest_lengths.push_back(lengths[i] - article);
  }
  if (elided.empty()) return error;
  std::unique_ptr<bool[]> rest_accepted(new bool[elided.size()]());
  const int16_t rest_error = judge_words(rests.data(), rest_lengths.data(), elided.size(), rest_accepted.get(), check);
  for (size_t j = 0; j < elided.size(); ++j) accepted[elided[j]] = rest_accepted[j];
  if (error == spell_ok) error = rest_error;
  spell_error = error;
  return error;
}
