// The extended suggester: its index (sorted lower-case keys as a flat trie,
// sound-alike buckets), the bounded trie walk that finds candidates, their
// ranking and the size-level file's format.
#include "suggest_extended.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

constexpr size_t max_word = 29;
// Penalty (tenths of an edit) when a candidate's sound-alike key differs
// from the typed word's.
constexpr int sound_differs = 5;
// How far (in plain edits) the trie walk reaches: one for words of three
// letters or fewer (two would make nearly every short word a candidate),
// else two.
int edit_bound(size_t len) { return len <= 3 ? 1 : 2; }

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

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

std::string folded(std::string_view s) {
  std::string k(s);
  for (char& c : k) c = fold(c);
  return k;
}

uint32_t fnv1a(std::string_view s, uint32_t h = 2166136261u) {
  for (char c : s) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

uint32_t sound_hash_of(std::string_view word) {
  std::string key;
  sound_key(word, key);
  return fnv1a(key);
}

bool lower_form(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The plain (unit-cost) edit distance with neighbouring exchanges, or a
// number above bound when it is larger.
int bounded_distance(std::string_view a, std::string_view b, int bound) {
  size_t n = a.size(), m = b.size();
  if ((n > m ? n - m : m - n) > static_cast<size_t>(bound) || n > 31 || m > 31) return bound + 1;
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
// edits of q. rows[d] is the edit-distance row of the current key's first d
// characters against q; a key shares its first `shared` rows with the key
// before it, and a row whose every cell exceeds the bound closes the subtree.
void walk_trie(const extended_index& index, std::string_view q, int bound, std::vector<uint32_t>& found) {
  const size_t m = q.size();
  uint8_t rows[max_word + 2][max_word + 2];
  for (size_t j = 0; j <= m; ++j) rows[0][j] = static_cast<uint8_t>(j);
  size_t valid = 0;
  const size_t count = index.key_at.size();
  const char* text = index.text.data();
  for (size_t i = 0; i < count;) {
    const char* key = text + index.key_at[i];
    size_t d = std::min<size_t>(index.shared[i], valid);
    bool closed = false;
    while (key[d] != 0) {
      char c = key[d];
      uint8_t* prev = rows[d];
      uint8_t* row = rows[d + 1];
      row[0] = static_cast<uint8_t>(d + 1);
      uint8_t low = row[0];
      for (size_t j = 1; j <= m; ++j) {
        int v = std::min({prev[j - 1] + (q[j - 1] != c ? 1 : 0), prev[j] + 1, row[j - 1] + 1});
        if (d >= 1 && j >= 2 && q[j - 1] == key[d - 1] && q[j - 2] == c)
          v = std::min(v, rows[d - 1][j - 2] + 1);
        row[j] = static_cast<uint8_t>(v);
        if (row[j] < low) low = row[j];
      }
      ++d;
      if (low > bound || d > max_word) {
        closed = true;
        break;
      }
    }
    valid = d;
    if (!closed) {
      if (rows[d][m] <= bound) found.push_back(static_cast<uint32_t>(i));
      ++i;
    } else {
      // Every following key that shares this prefix lies in the closed subtree.
      ++i;
      while (i < count && index.shared[i] >= d) ++i;
    }
  }
}

struct ranked {
  int score;
  uint8_t level;
  std::string_view key;
  std::string_view form;
};

bool all_caps(std::string_view w) {
  bool letter = false;
  for (char c : w) {
    if (c >= 'a' && c <= 'z') return false;
    if (c >= 'A' && c <= 'Z') letter = true;
  }
  return letter;
}

// The form given the typed word's case, as the classic suggestions do.
std::string with_case(std::string_view form, std::string_view typed) {
  std::string s(form);
  if (all_caps(typed) && typed.size() >= 2) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  } else if (!typed.empty() && typed[0] >= 'A' && typed[0] <= 'Z') {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 0x20);
  }
  return s;
}

}  // namespace

void order_words(std::vector<dictionary_word>& words) {
  std::vector<std::string> keys;
  keys.reserve(words.size());
  for (const auto& w : words) keys.push_back(folded(w.text));
  std::vector<uint32_t> order(words.size());
  std::iota(order.begin(), order.end(), 0u);
  // The engine's dictionaries walk in this order already: sort only when not.
  bool sorted = true;
  for (size_t i = 1; i < keys.size() && sorted; ++i) sorted = keys[i - 1] <= keys[i];
  if (!sorted)
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  std::vector<dictionary_word> out;
  out.reserve(words.size());
  const std::string* last_key = nullptr;
  for (uint32_t k : order) {
    dictionary_word& w = words[k];
    if (w.text.empty() || w.text.size() > max_word) continue;
    if (last_key != nullptr && *last_key == keys[k]) {
      dictionary_word& kept = out.back();
      if (!lower_form(kept.text) && lower_form(w.text)) kept.text = std::move(w.text);
      bool known = w.level != level_unknown, kept_known = kept.level != level_unknown;
      if (known && (!kept_known || w.level < kept.level)) kept.level = w.level;
      continue;
    }
    out.push_back(std::move(w));
    last_key = &keys[k];
  }
  words = std::move(out);
}

void clear_extended_index(extended_index& index) { index = extended_index{}; }

void build_extended_index(extended_index& index, const std::vector<dictionary_word>& input) {
  clear_extended_index(index);
  std::vector<dictionary_word> local;
  const std::vector<dictionary_word>* words = &input;
  // Ordered and merged already (the engine orders before it applies the
  // levels)? Else order a copy.
  bool ready = true;
  for (size_t i = 1; i < input.size() && ready; ++i)
    ready = folded(input[i - 1].text) < folded(input[i].text);
  for (size_t i = 0; i < input.size() && ready; ++i)
    ready = !input[i].text.empty() && input[i].text.size() <= max_word;
  if (!ready) {
    local = input;
    order_words(local);
    words = &local;
  }
  size_t n = words->size();
  size_t bytes = 0;
  for (const auto& w : *words) bytes += w.text.size() + 1;
  index.text.reserve(bytes + bytes / 16 + 1);
  index.key_at.resize(n);
  index.form_at.resize(n);
  index.shared.resize(n);
  index.level.resize(n);
  index.sound_hash.resize(n);
  index.sound_next.assign(n, 0);
  size_t buckets = 1;
  while (buckets < n) buckets <<= 1;
  index.sound_head.assign(buckets, 0);
  std::string key;
  std::string previous;
  for (size_t i = 0; i < n; ++i) {
    const dictionary_word& w = (*words)[i];
    key = folded(w.text);
    uint32_t at = static_cast<uint32_t>(index.text.size());
    index.text.insert(index.text.end(), key.begin(), key.end());
    index.text.push_back(0);
    index.key_at[i] = at;
    if (key == w.text) {
      index.form_at[i] = at;
    } else {
      index.form_at[i] = static_cast<uint32_t>(index.text.size());
      index.text.insert(index.text.end(), w.text.begin(), w.text.end());
      index.text.push_back(0);
    }
    index.level[i] = w.level;
    size_t s = 0;
    while (s < previous.size() && s < key.size() && previous[s] == key[s]) ++s;
    index.shared[i] = static_cast<uint8_t>(s);
    previous = key;
    uint32_t h = sound_hash_of(key);
    index.sound_hash[i] = h;
    size_t b = h & (buckets - 1);
    index.sound_next[i] = index.sound_head[b];
    index.sound_head[b] = static_cast<uint32_t>(i + 1);
  }
  index.built = true;
}

void add_extended_word(extended_index& index, std::string_view word, uint8_t level) {
  if (word.empty() || word.size() > max_word) return;
  for (const auto& w : index.extra)
    if (w.text == word) return;
  index.extra.push_back({std::string(word), level});
}

std::vector<std::string> extended_suggestions(const extended_index& index, std::string_view word,
                                              int count, const char* correction) {
  std::vector<std::string> out;
  if (word.size() < 2 || word.size() > max_word || count <= 0) return out;
  std::string q = folded(word);
  int bound = edit_bound(q.size());
  std::string q_sound;
  sound_key(q, q_sound);
  uint32_t q_hash = fnv1a(q_sound);

  std::vector<uint32_t> found;
  if (index.built) {
    walk_trie(index, q, bound, found);
    if (!q_sound.empty() && !index.sound_head.empty()) {
      for (uint32_t e = index.sound_head[q_hash & (index.sound_head.size() - 1)]; e != 0;
           e = index.sound_next[e - 1]) {
        uint32_t i = e - 1;
        if (index.sound_hash[i] != q_hash) continue;
        size_t len = std::strlen(index.text.data() + index.key_at[i]);
        if (len + 3 < q.size() || len > q.size() + 3) continue;
        found.push_back(i);
      }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
  }

  std::vector<ranked> list;
  list.reserve(found.size() + index.extra.size() + 1);
  const char* text = index.text.data();
  for (uint32_t i : found) {
    std::string_view key(text + index.key_at[i]);
    int score = edit_cost(q, key) + level_cost(index.level[i]) +
                (index.sound_hash[i] == q_hash ? 0 : sound_differs);
    list.push_back({score, index.level[i], key, std::string_view(text + index.form_at[i])});
  }
  std::vector<std::string> extra_keys;
  extra_keys.reserve(index.extra.size());
  for (const auto& w : index.extra) extra_keys.push_back(folded(w.text));
  for (size_t k = 0; k < index.extra.size(); ++k) {
    const std::string& key = extra_keys[k];
    bool sounds = sound_hash_of(key) == q_hash;
    if (!sounds && bounded_distance(q, key, bound) > bound) continue;
    int score = edit_cost(q, key) + level_cost(index.extra[k].level) + (sounds ? 0 : sound_differs);
    list.push_back({score, index.extra[k].level, key, index.extra[k].text});
  }
  std::sort(list.begin(), list.end(), [](const ranked& a, const ranked& b) {
    if (a.score != b.score) return a.score < b.score;
    if (a.level != b.level) return a.level < b.level;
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

std::vector<uint8_t> encode_word_levels(const std::vector<dictionary_word>& words) {
  std::vector<uint8_t> out = {'O', 'W', 'L', '1'};
  auto put32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
  };
  uint32_t h = 2166136261u;
  for (const auto& w : words) {
    h = fnv1a(folded(w.text), h);
    h = fnv1a(std::string_view("\0", 1), h);
  }
  put32(static_cast<uint32_t>(words.size()));
  put32(h);
  for (const auto& w : words) out.push_back(w.level);
  return out;
}

bool apply_word_levels(std::vector<dictionary_word>& words, const uint8_t* data, size_t size) {
  if (size < 12 || std::memcmp(data, "OWL1", 4) != 0) return false;
  auto get32 = [&](size_t at) {
    return uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 | data[at + 3];
  };
  uint32_t n = get32(4);
  if (n != words.size() || size != 12 + static_cast<size_t>(n)) return false;
  uint32_t h = 2166136261u;
  for (const auto& w : words) {
    h = fnv1a(folded(w.text), h);
    h = fnv1a(std::string_view("\0", 1), h);
  }
  if (h != get32(8)) return false;
  for (size_t i = 0; i < n; ++i) words[i].level = data[12 + i];
  return true;
}
