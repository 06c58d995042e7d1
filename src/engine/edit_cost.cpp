// The extended suggester's weighted edit distance: the cheapest way from the
// typed word to a candidate by substitutions, insertions, deletions and
// exchanges of neighbouring letters, each priced by how easily a typist makes
// it (in tenths of an edit).
#include "suggest_extended.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// The weights were fitted on a tenth of codespell's misspelling pairs
// (bench/suggest): substitutions of every kind gain little over a plain
// edit, letters doubled, exchanged or silent gain much.
constexpr int cost_edit = 10;          // any letter for any other, one more or less
constexpr int cost_vowel = 9;          // a vowel for another vowel
constexpr int cost_confused = 9;       // letters that spell the same sound
constexpr int cost_neighbour = 9;      // the key next to the intended one
constexpr int cost_exchange = 6;       // two neighbouring letters exchanged
constexpr int cost_double = 6;         // a letter doubled or undoubled
constexpr int cost_silent = 8;         // h, e, w dropped or added (often silent)
constexpr int cost_vowel_indel = 8;    // another vowel dropped or added
constexpr int cost_apostrophe = 9;     // an apostrophe left out or put in
constexpr int cost_first = 4;          // extra for a change at the first letter

bool vowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// Pairs that stand for one sound in English spelling, or are often mixed up.
constexpr const char* confused_pairs[] = {"ck", "cs", "sz", "kq", "iy", "gj", "fv", "ey", "mn",
                                          "dt", "bp", "wv", "sx", "cq", "uw", "fp"};

// Spellings of one sound, either way round: the cost of writing one for the
// other, below the edits it takes letter by letter.
struct sound_spelling {
  std::string_view a, b;
  int cost;
};
constexpr sound_spelling spellings[] = {
    {"f", "ph", 4},   {"f", "gh", 6},    {"k", "ch", 6},    {"kw", "qu", 4},  {"ks", "x", 4},
    {"k", "ck", 4},   {"c", "ck", 4},    {"i", "igh", 5},   {"ite", "ight", 5}, {"n", "kn", 4},
    {"r", "wr", 4},   {"s", "sc", 4},    {"sh", "ti", 6},   {"shun", "tion", 5}, {"j", "dg", 6},
    {"er", "re", 5},  {"el", "le", 5},   {"ee", "ea", 5},   {"oo", "u", 6},   {"ou", "ow", 6},
    {"m", "mb", 5},   {"n", "gn", 5},    {"ay", "ei", 6},   {"ur", "er", 6},  {"i", "y", 5},
    {"se", "ce", 5},  {"shun", "sion", 5}, {"ent", "ant", 6}, {"ence", "ance", 6}, {"able", "ible", 6},
};

struct cost_tables {
  std::array<std::array<uint8_t, 27>, 27> sub{};  // index 26: any other byte
};

int slot(char c) { return c >= 'a' && c <= 'z' ? c - 'a' : 26; }

cost_tables make_tables() {
  cost_tables t;
  for (auto& row : t.sub) row.fill(cost_edit);
  // Keyboard positions (QWERTY): rows staggered by a quarter and a half key.
  const char* rows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const int offset4[3] = {0, 1, 3};  // in quarter keys
  int x4[26] = {}, y[26] = {};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; rows[r][k]; ++k) {
      x4[rows[r][k] - 'a'] = 4 * k + offset4[r];
      y[rows[r][k] - 'a'] = r;
    }
  for (int a = 0; a < 26; ++a)
    for (int b = 0; b < 26; ++b) {
      if (a == b) {
        t.sub[a][b] = 0;
        continue;
      }
      int c = cost_edit;
      if (std::abs(y[a] - y[b]) <= 1 && std::abs(x4[a] - x4[b]) <= (y[a] == y[b] ? 4 : 3))
        c = std::min(c, cost_neighbour);
      if (vowel(static_cast<char>('a' + a)) && vowel(static_cast<char>('a' + b))) c = std::min(c, cost_vowel);
      t.sub[a][b] = static_cast<uint8_t>(c);
    }
  for (const char* p : confused_pairs) {
    int a = p[0] - 'a', b = p[1] - 'a';
    t.sub[a][b] = t.sub[b][a] = static_cast<uint8_t>(std::min<int>(t.sub[a][b], cost_confused));
  }
  return t;
}

const cost_tables& tables() {
  static const cost_tables t = make_tables();
  return t;
}

// The cost of a letter c that one word has and the other lacks, at a place
// where its neighbours in that word are before and after.
int indel_cost(char c, char before, char after) {
  if (c == before || c == after) return cost_double;
  if (c == '\'') return cost_apostrophe;
  if (c == 'h' || c == 'e' || c == 'w') return cost_silent;
  if (vowel(c)) return cost_vowel_indel;
  return cost_edit;
}

}  // namespace

int edit_cost(std::string_view typed, std::string_view intended) {
  const auto& sub = tables().sub;
  size_t n = typed.size(), m = intended.size();
  if (n > 31 || m > 31) return 1000;
  auto at = [](std::string_view s, size_t k) { return k < s.size() ? s[k] : '\0'; };
  auto extra = [](size_t k) { return k == 0 ? cost_first : 0; };
  // The cost of deleting typed's letter i-1 and of inserting intended's
  // letter j-1 depend on one side only.
  int del[32], ins[32];
  for (size_t i = 1; i <= n; ++i)
    del[i] = indel_cost(typed[i - 1], i >= 2 ? typed[i - 2] : '\0', at(typed, i)) + extra(i - 1);
  for (size_t j = 1; j <= m; ++j)
    ins[j] = indel_cost(intended[j - 1], j >= 2 ? intended[j - 2] : '\0', at(intended, j)) + extra(j - 1);
  // The other spellings of a sound that typed ends with at each position.
  struct ending {
    std::string_view intended;
    uint8_t typed_len;
    uint8_t cost;
  };
  ending endings[32][6];
  uint8_t ending_count[32] = {};
  for (const auto& r : spellings)
    for (int way = 0; way < 2; ++way) {
      std::string_view t = way == 0 ? r.a : r.b, p = way == 0 ? r.b : r.a;
      for (size_t i = t.size(); i <= n; ++i)
        if (typed.substr(i - t.size(), t.size()) == t && ending_count[i] < 6)
          endings[i][ending_count[i]++] = {p, static_cast<uint8_t>(t.size()), static_cast<uint8_t>(r.cost)};
    }
  // d[i][j]: typed's first i letters to intended's first j.
  int d[32][32];
  d[0][0] = 0;
  for (size_t i = 1; i <= n; ++i) d[i][0] = d[i - 1][0] + del[i];
  for (size_t j = 1; j <= m; ++j) d[0][j] = d[0][j - 1] + ins[j];
  for (size_t i = 1; i <= n; ++i) {
    char a = typed[i - 1];
    const auto& sub_a = sub[slot(a)];
    for (size_t j = 1; j <= m; ++j) {
      char b = intended[j - 1];
      int best = d[i - 1][j - 1] + (a == b ? 0 : sub_a[slot(b)] + extra(j - 1));
      best = std::min(best, d[i - 1][j] + del[i]);  // typed has a letter too many
      best = std::min(best, d[i][j - 1] + ins[j]);  // typed lacks intended's letter
      if (i >= 2 && j >= 2 && a == intended[j - 2] && typed[i - 2] == b && a != b)
        best = std::min(best, d[i - 2][j - 2] + cost_exchange + extra(j - 2));
      for (int e = 0; e < ending_count[i]; ++e) {
        const ending& x = endings[i][e];
        size_t p = x.intended.size();
        if (p <= j && x.intended.back() == b && intended.substr(j - p, p) == x.intended)
          best = std::min(best, d[i - x.typed_len][j - p] + x.cost);
      }
      d[i][j] = best;
    }
  }
  return d[n][m];
}
