// The extended suggester's weighted edit distance: the cheapest way from the
// typed word to a candidate by substitutions, insertions, deletions and
// exchanges of neighbouring letters, each priced by how easily a typist makes
// it (in tenths of an edit).
#include "suggest_extended.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <string_view>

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
// An accent left off, put on or wrong (cafe, café; fur, für; ß and ss;
// in German also ae, oe, ue for ä, ö, ü): the commonest slip in the
// languages that write accents, cheaper than any other edit, and no dearer
// at the first letter (Ecole for École).
constexpr int cost_accent = 2;
// In the other languages a letter the typed word lacks (one that costs a
// plain edit in English) is cheaper than a substitution. Their lists hold
// many inflected forms a vowel or a letter apart, and a long form with a
// letter dropped ranked behind them: abri for abrir after abra, abre,
// abro, abrid, abril; converie for convertie after connerie, convenie,
// converge. Seven ranks nearly every such form in the first five on typos
// planted in real text (bench/languages/compare.py) and costs the other
// slips nothing there; English keeps the weights fitted on its own pairs.
constexpr int cost_missing_other = 7;
// Outside English, a letter typed too many beside the key of the letter
// before or after it (idera for idea, PLeter for Peter: a finger that struck
// two keys) costs what a vowel too many costs, not a plain edit: the
// inflected forms a letter longer than the typed word ranked before it. No
// less: at 7 a vowel left out (bystr for byster) ranked behind the form
// without the letter beside it (byst).
constexpr int cost_extra_neighbour = cost_vowel_indel;

// A vowel, accents left off (ä, é, ô are vowels too).
bool vowel(char32_t c) {
  const char32_t b = base_letter(c);
  return b == 'a' || b == 'e' || b == 'i' || b == 'o' || b == 'u';
}

// Pairs that stand for one sound, or are often mixed up.
constexpr const char* confused_pairs[] = {"ck", "cs", "sz", "kq", "iy", "gj", "fv", "ey", "mn",
                                          "dt", "bp", "wv", "sx", "cq", "uw", "fp"};

// Spellings of one sound in English, either way round: the cost of writing
// one for the other, below the edits it takes letter by letter.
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

// The letters of a keyboard, row by row from the number row down, as a
// typist of the language has them; a blank is a key that holds no letter.
// A letter of the language that no key holds (é on a German keyboard) is
// typed with a dead key and its base letter, so it sits on that letter's key.
struct keyboard {
  std::u32string_view rows[4];
};
constexpr keyboard qwerty = {{U"", U"qwertyuiop", U"asdfghjkl", U"zxcvbnm"}};
constexpr keyboard qwertz = {{U"", U"qwertzuiop\u00fc", U"asdfghjkl\u00f6\u00e4", U"yxcvbnm"}};
constexpr keyboard azerty = {{U" \u00e9    \u00e8 \u00e7\u00e0", U"azertyuiop", U"qsdfghjklm\u00f9", U"wxcvbn"}};
constexpr keyboard spanish_keys = {{U"", U"qwertyuiop", U"asdfghjkl\u00f1", U"zxcvbnm"}};
constexpr keyboard italian_keys = {{U"", U"qwertyuiop\u00e8", U"asdfghjkl\u00f2\u00e0\u00f9", U"zxcvbnm"}};
constexpr keyboard portuguese_keys = {{U"", U"qwertyuiop", U"asdfghjkl\u00e7", U"zxcvbnm"}};
constexpr keyboard swedish_keys = {{U"", U"qwertyuiop\u00e5", U"asdfghjkl\u00f6\u00e4", U"zxcvbnm"}};

// Each language's keyboard, in suggest_language's order; Dutch typists use
// the US layout.
constexpr const keyboard* keyboards[] = {&qwerty,          &qwertz,       &azerty, &spanish_keys, &italian_keys,
                                         &portuguese_keys, &qwerty,       &swedish_keys};
constexpr size_t languages = std::size(keyboards);

// Letters a-z are slots 0 to 25, the keyboard's other letters follow, and
// one slot stands for every other character.
constexpr size_t slots = 32;

struct cost_tables {
  std::array<std::array<uint8_t, slots>, slots> sub{};
  std::array<char32_t, slots - 27> own{};  // the keyboard's letters beyond a-z, by slot from 26
  size_t own_count = 0;
  size_t other = 26;
  std::array<std::array<bool, slots>, slots> near{};  // keys side by side
  size_t slot(char32_t c) const {
    if (c >= 'a' && c <= 'z') return c - 'a';
    for (size_t k = 0; k < own_count; ++k)
      if (own[k] == c) return 26 + k;
    const char32_t base = base_letter(c);
    return base >= 'a' && base <= 'z' ? base - 'a' : other;
  }
};

cost_tables make_tables(const keyboard& keys) {
  cost_tables t;
  for (const auto& row : keys.rows)
    for (char32_t c : row)
      if (c >= 0x80 && t.own_count < t.own.size()) t.own[t.own_count++] = c;
  t.other = 26 + t.own_count;
  const size_t used = t.other + 1;
  for (auto& row : t.sub) row.fill(cost_edit);
  // Key positions: rows staggered by a half, a quarter and a half key (the
  // number row half a key to the left of the top row).
  const int offset4[4] = {0, 2, 3, 5};  // in quarter keys
  std::array<int, slots> x4{}, y{};
  std::array<bool, slots> placed{};
  for (int r = 0; r < 4; ++r)
    for (size_t k = 0; k < keys.rows[r].size(); ++k) {
      const char32_t c = keys.rows[r][k];
      if (c == ' ') continue;
      const size_t s = t.slot(c);
      x4[s] = 4 * static_cast<int>(k) + offset4[r];
      y[s] = r;
      placed[s] = true;
    }
  const auto letter_of = [&](size_t s) { return s < 26 ? static_cast<char32_t>('a' + s) : t.own[s - 26]; };
  for (size_t a = 0; a < used; ++a)
    for (size_t b = 0; b < used; ++b) {
      if (a == b) {
        t.sub[a][b] = 0;
        continue;
      }
      int c = cost_edit;
      if (placed[a] && placed[b] && std::abs(y[a] - y[b]) <= 1 &&
          std::abs(x4[a] - x4[b]) <= (y[a] == y[b] ? 4 : 3)) {
        c = std::min(c, cost_neighbour);
        t.near[a][b] = true;
      }
      if (a != t.other && b != t.other && vowel(letter_of(a)) && vowel(letter_of(b))) c = std::min(c, cost_vowel);
      t.sub[a][b] = static_cast<uint8_t>(c);
    }
  for (const char* p : confused_pairs) {
    int a = p[0] - 'a', b = p[1] - 'a';
    t.sub[a][b] = t.sub[b][a] = static_cast<uint8_t>(std::min<int>(t.sub[a][b], cost_confused));
  }
  // The other slot stays a plain edit: nothing is known of those characters.
  for (size_t a = 0; a < used; ++a) t.sub[a][t.other] = t.sub[t.other][a] = cost_edit;
  return t;
}

const cost_tables& tables(suggest_language language) {
  static const std::array<cost_tables, languages> all = [] {
    std::array<cost_tables, languages> t;
    for (size_t k = 0; k < languages; ++k) t[k] = make_tables(*keyboards[k]);
    return t;
  }();
  const auto k = static_cast<size_t>(language);
  return all[k < languages ? k : 0];
}

// The cost of a letter c that one word has and the other lacks, at a place
// where its neighbours in that word are before and after.
int indel_cost(char32_t c, char32_t before, char32_t after) {
  if (c == before || c == after) return cost_double;
  if (c == '\'') return cost_apostrophe;
  if (c == 'h' || c == 'e' || c == 'w') return cost_silent;
  if (vowel(c)) return cost_vowel_indel;
  return cost_edit;
}

// Whether the characters of s before its position i spell the ASCII text t.
bool spelled_before(const char32_t* s, size_t i, std::string_view t) {
  if (t.size() > i) return false;
  for (size_t k = 0; k < t.size(); ++k)
    if (s[i - t.size() + k] != static_cast<unsigned char>(t[k])) return false;
  return true;
}

// Whether a and b are German's way of writing the umlaut c without it: ae
// for ä, oe for ö, ue for ü (fuer, schoen).
bool spells_umlaut(char32_t c, char32_t a, char32_t b) {
  return b == 'e' && (c == U'\u00e4' || c == U'\u00f6' || c == U'\u00fc') && a == base_letter(c);
}

// Whether a and b spell the two folded letters f of a character (ss for ß).
bool spells_fold(const char* f, char32_t a, char32_t b) {
  return f != nullptr && a == static_cast<unsigned char>(f[0]) && b == static_cast<unsigned char>(f[1]);
}

}  // namespace

int edit_cost(std::string_view typed_text, std::string_view intended_text, suggest_language language) {
  if (typed_text.size() > 31 || intended_text.size() > 31) return 1000;
  const cost_tables& t = tables(language);
  const bool german = language == suggest_language::german;
  const auto& sub = t.sub;
  char32_t typed[32], intended[32];
  const size_t n = key_chars(typed_text, typed, 32), m = key_chars(intended_text, intended, 32);
  // Each character's keyboard slot, base letter and two folded letters
  // (ß: ss), once.
  uint8_t typed_slot[32], intended_slot[32];
  char32_t typed_base[32], intended_base[32];
  const char* typed_fold[32];
  const char* intended_fold[32];
  for (size_t i = 0; i < n; ++i) {
    typed_slot[i] = static_cast<uint8_t>(t.slot(typed[i]));
    typed_base[i] = base_letter(typed[i]);
    typed_fold[i] = typed[i] < 0x80 ? nullptr : two_letter_fold(typed[i]);
  }
  for (size_t j = 0; j < m; ++j) {
    intended_slot[j] = static_cast<uint8_t>(t.slot(intended[j]));
    intended_base[j] = base_letter(intended[j]);
    intended_fold[j] = intended[j] < 0x80 ? nullptr : two_letter_fold(intended[j]);
  }
  auto at = [](const char32_t* s, size_t size, size_t k) { return k < size ? s[k] : U'\0'; };
  auto extra = [](size_t k) { return k == 0 ? cost_first : 0; };
  // The cost of deleting typed's letter i-1 and of inserting intended's
  // letter j-1 depend on one side only.
  const bool english = language == suggest_language::english;
  int del[32], ins[32];
  for (size_t i = 1; i <= n; ++i) {
    int c = indel_cost(typed_base[i - 1], i >= 2 ? typed_base[i - 2] : U'\0', base_letter(at(typed, n, i)));
    const auto& near = t.near[typed_slot[i - 1]];
    if (!english && ((i >= 2 && near[typed_slot[i - 2]]) || (i < n && near[typed_slot[i]])))
      c = std::min(c, cost_extra_neighbour);
    del[i] = c + extra(i - 1);
  }
  for (size_t j = 1; j <= m; ++j) {
    int c = indel_cost(intended_base[j - 1], j >= 2 ? intended_base[j - 2] : U'\0', base_letter(at(intended, m, j)));
    if (!english && c == cost_edit) c = cost_missing_other;
    ins[j] = c + extra(j - 1);
  }
  // The other spellings of a sound that typed ends with at each position
  // (English spelling only).
  struct ending {
    std::string_view intended;
    uint8_t typed_len;
    uint8_t cost;
  };
  ending endings[32][6];
  uint8_t ending_count[32] = {};
  if (language == suggest_language::english)
    for (const auto& r : spellings)
      for (int way = 0; way < 2; ++way) {
        std::string_view from = way == 0 ? r.a : r.b, to = way == 0 ? r.b : r.a;
        for (size_t i = from.size(); i <= n; ++i)
          if (spelled_before(typed, i, from) && ending_count[i] < 6)
            endings[i][ending_count[i]++] = {to, static_cast<uint8_t>(from.size()), static_cast<uint8_t>(r.cost)};
      }
  // d[i][j]: typed's first i letters to intended's first j.
  int d[32][32];
  d[0][0] = 0;
  for (size_t i = 1; i <= n; ++i) d[i][0] = d[i - 1][0] + del[i];
  for (size_t j = 1; j <= m; ++j) d[0][j] = d[0][j - 1] + ins[j];
  for (size_t i = 1; i <= n; ++i) {
    const char32_t a = typed[i - 1];
    const auto& sub_a = sub[typed_slot[i - 1]];
    for (size_t j = 1; j <= m; ++j) {
      const char32_t b = intended[j - 1];
      int change = 0;
      if (a != b)
        change = typed_base[i - 1] == intended_base[j - 1] ? cost_accent : sub_a[intended_slot[j - 1]] + extra(j - 1);
      int best = d[i - 1][j - 1] + change;
      best = std::min(best, d[i - 1][j] + del[i]);  // typed has a letter too many
      best = std::min(best, d[i][j - 1] + ins[j]);  // typed lacks intended's letter
      if (i >= 2 && j >= 2 && a == intended[j - 2] && typed[i - 2] == b && a != b)
        // Outside English the first two letters exchanged (avut for vaut,
        // acso for caso) cost what an exchange elsewhere costs: both letters
        // are the right ones, and with the first-letter extra the exchange
        // ranked behind the many forms a letter from the typed word.
        best = std::min(best, d[i - 2][j - 2] + cost_exchange + (english ? extra(j - 2) : 0));
      // ß written ss, or ss for ß (æ, œ the same).
      if (j >= 2 && spells_fold(typed_fold[i - 1], intended[j - 2], b))
        best = std::min(best, d[i - 1][j - 2] + cost_accent);
      if (i >= 2 && spells_fold(intended_fold[j - 1], typed[i - 2], a))
        best = std::min(best, d[i - 2][j - 1] + cost_accent);
      if (german && i >= 2 && spells_umlaut(b, typed[i - 2], a)) best = std::min(best, d[i - 2][j - 1] + cost_accent);
      for (int e = 0; e < ending_count[i]; ++e) {
        const ending& x = endings[i][e];
        size_t p = x.intended.size();
        if (p <= j && spelled_before(intended, j, x.intended))
          best = std::min(best, d[i - x.typed_len][j - p] + x.cost);
      }
      d[i][j] = best;
    }
  }
  return d[n][m];
}
