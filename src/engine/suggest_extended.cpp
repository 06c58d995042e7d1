// The extended suggester: its index (sorted lower-case keys as a flat trie,
// sound-alike buckets), the bounded trie walk that finds candidates, their
// ranking and the size-level file's format.
#include "suggest_extended.h"

#include "exact_forms.h"
#include "text.h"
#include "words.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace {

constexpr size_t max_word = 29;
// Penalty (tenths of an edit) when a candidate's sound-alike key differs
// from the typed word's.
constexpr int sound_differs = 2;
// How far (in plain edits) the trie walk reaches: one for words of three
// letters or fewer (two would make nearly every short word a candidate), two
// up to six letters, three for longer words (where the walk narrows it by
// first letter: walk_trie).
int edit_bound(size_t len) { return len <= 3 ? 1 : len <= 6 ? 2 : 3; }

// The prior of a size level, in tenths of an edit: the commonest words cost
// nothing, the rarest about one edit.
int level_cost(uint8_t level) {
  switch (level) {
    case level_unknown: return 4;
    case level_user: return 1;
    default: break;
  }
  if (level <= 10) return 0;
  if (level <= 20) return 1;
  if (level <= 35) return 2;
  if (level <= 40) return 3;
  if (level <= 50) return 5;
  if (level <= 55) return 6;
  if (level <= 60) return 8;
  return 10;
}

// A key's bytes of one letter in lower case: ASCII and the Latin letters of
// UTF-8 (Ä ä); a capital without a lower case of its own and every other
// byte as it is. The length never changes.
void lower_letters(const char* word, size_t n, char* key) {
  size_t i = 0;
  while (i < n) {
    const uint8_t c = static_cast<uint8_t>(word[i]);
    if (c < 0x80) {
      key[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : static_cast<char>(c);
      ++i;
      continue;
    }
    latin_letter l = i + 1 < n ? latin_letter_at(word + i) : latin_letter{};
    if (l.length == 2 && l.upper && l.partner != 0) {
      key[i] = static_cast<char>(0xC0 | (l.partner >> 6));
      key[i + 1] = static_cast<char>(0x80 | (l.partner & 0x3F));
      i += 2;
    } else {
      key[i] = word[i];
      ++i;
    }
  }
}

std::string folded(std::string_view s) {
  std::string k(s);
  lower_letters(s.data(), s.size(), k.data());
  return k;
}

// The first letter of a key with its accents left off: the first-letter rule
// does not take é for another letter than e.
char32_t first_base(std::string_view key) { return base_letter(key_char_at(key, 0).code); }

uint32_t fnv1a(std::string_view s, uint32_t h = 2166136261u) {
  for (char c : s) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

// The plain (unit-cost) edit distance over characters with neighbouring
// exchanges, or a number above bound when it is larger.
int bounded_distance(std::string_view a_text, std::string_view b_text, int bound) {
  char32_t a[32], b[32];
  if (a_text.size() > 31 || b_text.size() > 31) return bound + 1;
  size_t n = key_chars(a_text, a, 32), m = key_chars(b_text, b, 32);
  if ((n > m ? n - m : m - n) > static_cast<size_t>(bound)) return bound + 1;
  int d[32][32];
  for (size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
  for (size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j) {
      int v = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) v = std::min(v, d[i - 2][j - 2] + 1);
      d[i][j] = v;
    }
  return d[n][m];
}

// The walk over the flat trie: every entry whose key is within bound plain
// edits of q (edits of whole characters). rows[d] is the edit-distance row of
// the current key's first d characters against q's; ends[d] is the byte where
// the key's first d characters end. A key shares the rows of the characters
// that lie whole in the bytes it shares with the key before it, and a row
// whose every cell exceeds the bound closes the subtree: the keys that follow
// and share the closed characters' bytes are passed over.
void walk_trie(const extended_index& index, const char32_t* q, int m, int bound, std::vector<uint32_t>& found) {
  // The bound of the current first letter's subtree (limit), and any value
  // above it (far). Only the cells within limit of the diagonal can stay
  // within it: the others are far. A new first letter starts from row 0, so
  // each subtree has its own band.
  int limit = bound;
  uint8_t far = 0;
  uint8_t rows[max_word + 2][max_word + 3];
  uint8_t ends[max_word + 2];
  char32_t chars[max_word + 1];  // the current key's characters
  ends[0] = 0;
  const char32_t q_first = base_letter(q[0]), q_second = base_letter(q[1]);
  int valid = 0;
  const size_t count = index.count;
  const char* key = index.keys.data();
  const uint8_t* shared = index.shared.data();
  const uint8_t* length = index.length.data();
  const uint32_t* group = index.group_entry.data();
  const size_t groups = index.group_entry.size();
  size_t g = 0;  // the group of entry i
  for (size_t i = 0; i < count;) {
    const int len = length[i];
    const std::string_view k(key, static_cast<size_t>(len));
    int d = valid;
    while (d > 0 && ends[d] > shared[i]) --d;
    if (d == 0) {
      // A word whose first letter is neither of the typed word's first two
      // is a candidate within one edit only (first letters are seldom wrong;
      // the sound-alikes come from the buckets): this narrows most of the
      // walk.
      const char32_t first = first_base(k);
      limit = first == q_first ? bound : first == q_second ? std::min(bound, 2) : std::min(bound, 1);
      far = static_cast<uint8_t>(limit + 1);
      for (int j = 0; j <= m + 1; ++j) rows[0][j] = j <= limit ? static_cast<uint8_t>(j) : far;
    }
    bool closed = false;
    while (ends[d] < len) {
      const key_char kc = key_char_at(k, ends[d]);
      const char32_t c = kc.code;
      chars[d] = c;
      ends[d + 1] = static_cast<uint8_t>(ends[d] + kc.length);
      const uint8_t* prev = rows[d];
      uint8_t* row = rows[d + 1];
      int lo = std::max(1, d + 1 - limit), hi = std::min(m, d + 1 + limit);
      row[0] = d + 1 <= limit ? static_cast<uint8_t>(d + 1) : far;
      if (lo > 1) row[lo - 1] = far;
      uint8_t low = row[0];
      for (int j = lo; j <= hi; ++j) {
        int v = std::min({prev[j - 1] + (q[j - 1] != c ? 1 : 0), prev[j] + 1, row[j - 1] + 1});
        if (d >= 1 && j >= 2 && q[j - 1] == chars[d - 1] && q[j - 2] == c)
          v = std::min(v, rows[d - 1][j - 2] + 1);
        row[j] = v < far ? static_cast<uint8_t>(v) : far;
        if (row[j] < low) low = row[j];
      }
      if (hi < m) row[hi + 1] = far;
      ++d;
      if (low > limit) {
        closed = true;
        break;
      }
    }
    valid = d;
    // The last cell counts only inside the band (outside it the row holds
    // nothing of this key).
    if (!closed && std::abs(d - m) <= limit && rows[d][m] <= limit) found.push_back(static_cast<uint32_t>(i));
    const int closed_bytes = ends[d];
    if (closed && closed_bytes <= static_cast<int>(group_prefix)) {
      // The rest of the group and the groups that follow share the closed
      // prefix, up to the first group that begins with fewer of its bytes.
      size_t h = g + 1;
      while (h < groups && shared[group[h]] >= closed_bytes) ++h;
      if (h >= groups) break;
      g = h;
      i = group[h];
      key = index.keys.data() + index.group_at[h];
      continue;
    }
    key += len + 1;
    ++i;
    if (g + 1 < groups && group[g + 1] == i) ++g;
    if (closed) {
      // The keys that follow and share the closed prefix.
      while (i < count && shared[i] >= closed_bytes) {
        key += length[i++] + 1;
        if (g + 1 < groups && group[g + 1] == i) ++g;
      }
    }
  }
}

struct ranked {
  int score;
  uint8_t level;
  std::string_view key;
  std::string_view form;
};

// Whether typed's one capital is its second letter (iLcence, oSnt) and form
// begins with typed's first two letters exchanged: shift was held for the
// word's first letter, typed second, and the capital goes with that letter
// to the front (Licence, Sont).
bool capital_moved_first(std::string_view form, const std::string& typed) {
  int letters = 0;
  for (size_t i = 0; i < typed.size();) {
    const latin_letter l = latin_letter_at(typed.c_str() + i);
    if (l.length == 0) return false;
    if (l.upper != (letters == 1)) return false;
    ++letters;
    i += static_cast<size_t>(l.length);
  }
  if (letters < 2) return false;
  char32_t t[2], f[2];
  if (key_chars(folded(typed), t, 2) < 2 || key_chars(folded(form), f, 2) < 2) return false;
  return f[0] == t[1] && f[1] == t[0];
}

// The form given the typed word's case, as the classic suggestions do (all
// capitals: all capitals, from two letters on; a capital first letter: the
// first letter a capital), accented capitals too (café: CAFÉ, Café).
std::string with_case(std::string_view form, std::string_view typed) {
  const std::string t(typed);
  bool letter = false;
  for (size_t i = 0; i < t.size();) {
    const latin_letter l = latin_letter_at(t.c_str() + i);
    if (l.length == 0) {
      ++i;
      continue;
    }
    letter |= l.upper;
    i += static_cast<size_t>(l.length);
  }
  if (letter && is_all_caps(t.c_str()) && t.size() >= 2)
    return exact_capitals(form, false);
  if (latin_letter_at(t.c_str()).upper) return exact_capitals(form, true);
  if (capital_moved_first(form, t)) return exact_capitals(form, true);
  return std::string(form);
}

}  // namespace

key_char utf8_key_char_at(std::string_view s, size_t at) {
  char32_t code = 0;
  const int n = utf8_sequence(s.data() + at, s.data() + s.size(), &code);
  if (n == 0) return {static_cast<char32_t>(0xDC00 + static_cast<uint8_t>(s[at])), 1};
  return {code, static_cast<uint8_t>(n)};
}

size_t key_chars(std::string_view s, char32_t* out, size_t cap) {
  size_t count = 0;
  for (size_t at = 0; at < s.size() && count < cap; ++count) {
    const key_char k = key_char_at(s, at);
    out[count] = k.code;
    at += k.length;
  }
  return count;
}

namespace {

// The Latin letter of a code from U+00C0 to U+017F, through its UTF-8 bytes.
latin_letter latin_of(char32_t c) {
  if (c < 0xC0 || c > 0x17F) return {};
  const char bytes[3] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0};
  return latin_letter_at(bytes);
}

}  // namespace

char32_t latin_base_letter(char32_t c) {
  const latin_letter l = latin_of(c);
  return l.length == 2 && l.folded[1] == 0 ? static_cast<char32_t>(l.folded[0]) : c;
}

const char* two_letter_fold(char32_t c) {
  const latin_letter l = latin_of(c);
  return l.length == 2 && l.folded[1] != 0 ? l.folded : nullptr;
}

suggest_language suggest_language_named(std::string_view name) {
  struct named {
    std::string_view name;
    suggest_language language;
  };
  constexpr named names[] = {{"german", suggest_language::german},     {"french", suggest_language::french},
                             {"spanish", suggest_language::spanish},   {"italian", suggest_language::italian},
                             {"portuguese", suggest_language::portuguese},
                             {"brazilian", suggest_language::portuguese},
                             {"dutch", suggest_language::dutch},       {"swedish", suggest_language::swedish}};
  for (const named& n : names)
    if (n.name == name) return n.language;
  return suggest_language::english;
}

void clear_extended_index(extended_index& index) { index = extended_index{}; }

void begin_extended_index(extended_index& index) {
  clear_extended_index(index);
  // Room for a dictionary of the shipped size without growing: capacity that
  // is never written costs no memory.
  index.keys.reserve(size_t{1} << 21);
  index.level.reserve(size_t{1} << 18);
  index.shared.reserve(size_t{1} << 18);
  index.length.reserve(size_t{1} << 18);
}

void add_index_word(extended_index& index, std::string_view word, uint8_t level) {
  if (word.empty() || word.size() > max_word) return;
  char key[max_word + 1];
  lower_letters(word.data(), word.size(), key);
  const bool differs = std::memcmp(key, word.data(), word.size()) != 0;
  std::string_view k(key, word.size());
  size_t shared = 0;
  if (index.count > 0) {
    // The characters shared with the last key, and the order of the two.
    const char* last_key = index.keys.data() + index.last_at;
    while (shared < k.size() && last_key[shared] == k[shared]) ++shared;
    int c = shared == k.size() ? (last_key[shared] == 0 ? 0 : -1)
                               : (static_cast<uint8_t>(k[shared]) < static_cast<uint8_t>(last_key[shared]) ? -1 : 1);
    if (c == 0) {
      // The same word in another case: the lower-case form (or the first
      // seen) and the lowest known level are kept.
      size_t last = index.count - 1;
      bool has_form = !index.form_entry.empty() && index.form_entry.back() == last;
      if (has_form && !differs) {
        index.forms.resize(index.form_at.back());
        index.form_entry.pop_back();
        index.form_at.pop_back();
      }
      uint8_t& kept = index.level.writable()[last];
      if (level != level_unknown && (kept == level_unknown || level < kept)) kept = level;
      return;
    }
    if (c < 0) index.ordered = false;
  }
  size_t at = index.keys.size();
  index.last_at = static_cast<uint32_t>(at);
  index.keys.resize(at + k.size() + 1);
  std::memcpy(index.keys.writable() + at, k.data(), k.size());
  index.keys.writable()[at + k.size()] = 0;
  if (differs) {
    index.form_entry.push_back(static_cast<uint32_t>(index.count));
    index.form_at.push_back(static_cast<uint32_t>(index.forms.size()));
    index.forms.append(word.begin(), word.end());
    index.forms.push_back(0);
  }
  index.level.push_back(level);
  index.shared.push_back(static_cast<uint8_t>(shared));
  index.length.push_back(static_cast<uint8_t>(k.size()));
  ++index.count;
}

void add_index_word_if_missing(extended_index& index, std::string_view word, uint8_t level) {
  if (!word.empty() && word.size() <= max_word) index.if_missing.push_back({std::string(word), level});
}

namespace {

std::string_view form_of_entry(const extended_index& index, size_t entry, std::string_view key) {
  auto it = std::lower_bound(index.form_entry.begin(), index.form_entry.end(), static_cast<uint32_t>(entry));
  if (it == index.form_entry.end() || *it != entry) return key;
  return index.forms.data() + index.form_at[static_cast<size_t>(it - index.form_entry.begin())];
}

// The key of an entry, from the nearest mark before it.
std::string_view key_of_entry(const extended_index& index, size_t entry) {
  const char* p = index.keys.data() + index.key_marks[entry / key_mark_step];
  for (size_t k = entry - entry % key_mark_step; k < entry; ++k) p += index.length[k] + 1;
  return std::string_view(p, index.length[entry]);
}

// Rebuilds an index whose words came out of order: sorted, merged again.
void sort_entries(extended_index& index) {
  struct entry {
    std::string_view key, form;
    uint8_t level;
  };
  std::vector<entry> all;
  all.reserve(index.count);
  const char* p = index.keys.data();
  size_t f = 0;
  for (size_t i = 0; i < index.count; ++i) {
    std::string_view key(p);
    std::string_view form = key;
    if (f < index.form_entry.size() && index.form_entry[f] == i) form = index.forms.data() + index.form_at[f++];
    all.push_back({key, form, index.level[i]});
    p += key.size() + 1;
  }
  std::stable_sort(all.begin(), all.end(), [](const entry& a, const entry& b) { return a.key < b.key; });
  extended_index sorted;
  for (const entry& e : all) add_index_word(sorted, e.form, e.level);
  sorted.extra = std::move(index.extra);
  index = std::move(sorted);
}

}  // namespace

void finish_extended_index(extended_index& index, bool with_sound) {
  if (!index.if_missing.empty()) {
    std::vector<dictionary_word> wanted = std::move(index.if_missing);
    index.if_missing.clear();
    std::vector<std::string> keys;
    keys.reserve(wanted.size());
    for (const auto& w : wanted) keys.push_back(folded(w.text));
    std::vector<uint32_t> order(wanted.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    if (!index.ordered) sort_entries(index);
    // One pass over both sorted sequences.
    const char* p = index.keys.data();
    const char* end = p + index.keys.size();
    for (uint32_t w : order) {
      while (p < end && std::string_view(p) < keys[w]) p += std::strlen(p) + 1;
      if (p < end && std::string_view(p) == keys[w]) continue;
      index.ordered = false;
      index.if_missing.push_back(std::move(wanted[w]));
    }
    for (auto& w : index.if_missing) add_index_word(index, w.text, w.level);
    index.if_missing.clear();
  }
  if (!index.ordered) sort_entries(index);
  index.key_marks.clear();
  index.key_marks.reserve(index.count / key_mark_step + 1);
  index.group_entry.clear();
  index.group_at.clear();
  const char* p = index.keys.data();
  for (size_t i = 0; i < index.count; ++i) {
    uint32_t at = static_cast<uint32_t>(p - index.keys.data());
    if (i % key_mark_step == 0) index.key_marks.push_back(at);
    if (index.shared[i] < group_prefix) {
      index.group_entry.push_back(static_cast<uint32_t>(i));
      index.group_at.push_back(at);
    }
    p += index.length[i] + 1;
  }
  index.built = true;
  if (with_sound) add_sound_buckets(index);
}

void add_sound_buckets(extended_index& index) {
  if (!index.built || index.sounds_built) return;
  size_t n = index.count;
  index.sound_next.assign(n, 0);
  size_t buckets = 1;
  while (buckets * 4 < n) buckets <<= 1;
  index.sound_head.assign(buckets, 0);
  const char* p = index.keys.data();
  char sound[sound_key_size];
  for (size_t i = 0; i < n; ++i) {
    size_t len = std::strlen(p);
    size_t b = fnv1a(std::string_view(sound, sound_key_chars(std::string_view(p, len), sound))) & (buckets - 1);
    index.sound_next.writable()[i] = index.sound_head[b];
    index.sound_head.writable()[b] = static_cast<uint32_t>(i + 1);
    p += len + 1;
  }
  index.sounds_built = true;
}

void build_extended_index(extended_index& index, const std::vector<dictionary_word>& words) {
  begin_extended_index(index);
  for (const auto& w : words) add_index_word(index, w.text, w.level);
  finish_extended_index(index);
}

void build_extended_index(extended_index& index, const std::vector<std::string_view>& words, uint8_t level) {
  // Added in their keys' order (equal keys in the order given, as the sort
  // of an index whose words came out of order keeps them), so that nothing
  // is sorted again; and no room reserved for a dictionary's worth.
  std::vector<std::string> keys;
  keys.reserve(words.size());
  for (std::string_view w : words) keys.push_back(folded(w));
  std::vector<uint32_t> order(words.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  clear_extended_index(index);
  for (uint32_t w : order) add_index_word(index, words[w], level);
  finish_extended_index(index);
}

void add_extended_word(extended_index& index, std::string_view word, uint8_t level) {
  if (word.empty() || word.size() > max_word) return;
  for (const auto& w : index.extra)
    if (w.text == word) return;
  index.extra.push_back({std::string(word), level});
}

namespace {

// The candidates of one index for q: the edit-distance walk and, with
// q_sound, the sound-alike bucket, each ranked, appended to list.
void rank_index_candidates(const extended_index& index, const std::string& q, const char32_t* q_chars,
                           int q_count, int bound, const std::string* q_sound, suggest_language language,
                           std::vector<ranked>& list) {
  if (!index.built) return;
  std::vector<uint32_t> found;
  std::string sound;
  walk_trie(index, q_chars, q_count, bound, found);
  if (q_sound != nullptr && !q_sound->empty() && !index.sound_head.empty()) {
    for (uint32_t e = index.sound_head[fnv1a(*q_sound) & (index.sound_head.size() - 1)]; e != 0;
         e = index.sound_next[e - 1]) {
      uint32_t i = e - 1;
      std::string_view key = key_of_entry(index, i);
      if (key.size() + 3 < q.size() || key.size() > q.size() + 3) continue;
      sound_key(key, sound);
      if (sound == *q_sound) found.push_back(i);
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  for (uint32_t i : found) {
    std::string_view key = key_of_entry(index, i);
    int score = edit_cost(q, key, language) + level_cost(index.level[i]);
    if (q_sound != nullptr) {
      sound_key(key, sound);
      if (sound != *q_sound) score += sound_differs;
    }
    list.push_back({score, index.level[i], key, form_of_entry(index, i, key)});
  }
}

}  // namespace

std::vector<std::string> extended_suggestions(const extended_index& index, std::string_view word,
                                              int count, const char* correction, const extended_index* beside,
                                              suggest_language language) {
  std::vector<std::string> out;
  if (word.size() > max_word || count <= 0) return out;
  std::string q = folded(word);
  char32_t q_chars[max_word + 1];
  const int q_count = static_cast<int>(key_chars(q, q_chars, max_word + 1));
  if (q_count < 2) return out;
  int bound = edit_bound(static_cast<size_t>(q_count));
  // The sound-alike key spells by English rules: only English has it.
  std::string q_sound;
  const bool sounds = language == suggest_language::english;
  if (sounds) sound_key(q, q_sound);
  const std::string* sound_wanted = sounds ? &q_sound : nullptr;

  std::string sound;
  std::vector<ranked> list;
  rank_index_candidates(index, q, q_chars, q_count, bound, sound_wanted, language, list);
  if (beside != nullptr) rank_index_candidates(*beside, q, q_chars, q_count, bound, sound_wanted, language, list);
  std::vector<std::string> extra_keys;
  extra_keys.reserve(index.extra.size());
  for (const auto& w : index.extra) extra_keys.push_back(folded(w.text));
  for (size_t k = 0; k < index.extra.size(); ++k) {
    const std::string& key = extra_keys[k];
    bool alike = false;
    if (sounds) {
      sound_key(key, sound);
      alike = sound == q_sound;
    }
    if (!alike && bounded_distance(q, key, bound) > bound) continue;
    int score = edit_cost(q, key, language) + level_cost(index.extra[k].level) + (!sounds || alike ? 0 : sound_differs);
    list.push_back({score, index.extra[k].level, key, index.extra[k].text});
  }
  // Outside English, where nearly every word is of one level, many forms
  // tie; of those, the ones no shorter than the typed word (in bytes: an
  // accented letter is two) go first. A letter or an accent that was typed
  // is seldom one too many: huilë gives huilé before huile, bystr byster
  // before byst.
  const bool typed_kept_first = language != suggest_language::english;
  const auto keeps_typed = [&](const ranked& r) { return r.key.size() >= q.size(); };
  std::sort(list.begin(), list.end(), [&](const ranked& a, const ranked& b) {
    if (a.score != b.score) return a.score < b.score;
    if (a.level != b.level) return a.level < b.level;
    if (typed_kept_first && keeps_typed(a) != keeps_typed(b)) return keeps_typed(a);
    return a.key < b.key;
  });

  std::vector<std::string> keys_out;
  auto offer = [&](std::string_view form) {
    std::string key = folded(form);
    if (std::find(keys_out.begin(), keys_out.end(), key) != keys_out.end()) return;
    keys_out.push_back(key);
    out.push_back(with_case(form, word));
  };
  if (correction != nullptr) offer(correction);
  for (const ranked& r : list) {
    if (static_cast<int>(out.size()) >= count) break;
    offer(r.form);
  }
  return out;
}

namespace {

// FNV-1a over the keys' bytes taken eight at a time (a 64-bit multiply a
// step): the file's guard, not a cryptographic one.
uint32_t keys_checksum(const extended_index& index) {
  const char* p = index.keys.data();
  size_t n = index.keys.size();
  uint64_t h = 1469598103934665603ull;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    h = (h ^ v) * 1099511628211ull;
  }
  for (; i < n; ++i) h = (h ^ static_cast<uint8_t>(p[i])) * 1099511628211ull;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace

std::vector<uint8_t> encode_word_levels(const extended_index& index) {
  std::vector<uint8_t> out = {'O', 'W', 'L', '1'};
  auto put32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
  };
  put32(static_cast<uint32_t>(index.count));
  put32(keys_checksum(index));
  out.insert(out.end(), index.level.begin(), index.level.end());
  return out;
}

bool apply_word_levels(extended_index& index, const uint8_t* data, size_t size) {
  if (size < 12 || std::memcmp(data, "OWL1", 4) != 0) return false;
  auto get32 = [&](size_t at) {
    return uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 | data[at + 3];
  };
  uint32_t n = get32(4);
  if (n != index.count || size != 12 + static_cast<size_t>(n)) return false;
  if (get32(8) != keys_checksum(index)) return false;
  index.level.assign(data + 12, data + size);
  return true;
}
