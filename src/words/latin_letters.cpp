// The Latin letters from U+00C0 to U+017F in UTF-8: their case, their other
// case, and the ASCII letters a dictionary files them under; the folded
// comparison built on them.
#include "words.h"

#include <array>
#include <cstddef>

namespace {

constexpr char32_t first_code = 0xC0;
constexpr char32_t last_code = 0x17F;

constexpr const char* singles[26] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                     "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};

// The ASCII letters each code from U+00C0 files under, one entry a code
// (ligatures and thorn two letters). U+00D7 and U+00F7 (the multiplication
// and division signs) are no letters: "" there.
constexpr std::array<const char*, last_code - first_code + 1> folded_of = [] {
  std::array<const char*, last_code - first_code + 1> t{};
  const char* latin1 = "aaaaaa?ceeeeiiiidnooooo?ouuuuy??";  // C0..DF, '?' marks the odd ones
  for (int i = 0; i < 32; ++i) {
    const char* f = latin1[i] == '?' ? "" : singles[latin1[i] - 'a'];
    t[i] = f;
    t[i + 32] = f;
  }
  t[0xC6 - first_code] = t[0xE6 - first_code] = "ae";
  t[0xDE - first_code] = t[0xFE - first_code] = "th";
  t[0xDF - first_code] = "ss";
  t[0xFF - first_code] = "y";
  // U+0100..U+017F in order, a run of codes per base letter.
  struct run { int count; const char* letter; };
  constexpr run runs[] = {{6, "a"}, {8, "c"}, {4, "d"}, {10, "e"}, {8, "g"}, {4, "h"}, {10, "i"},
                          {2, "ij"}, {2, "j"}, {3, "k"}, {10, "l"}, {9, "n"}, {6, "o"}, {2, "oe"},
                          {6, "r"}, {8, "s"}, {6, "t"}, {12, "u"}, {2, "w"}, {3, "y"}, {6, "z"},
                          {1, "s"}};
  std::size_t at = 0x100 - first_code;
  for (const run& r : runs)
    for (int k = 0; k < r.count; ++k) t[at++] = r.letter;
  return t;
}();

// The code point of a two-byte UTF-8 sequence at p, or 0.
char32_t two_byte_code(const uint8_t* p) {
  if (p[0] < 0xC2 || p[0] > 0xDF || (p[1] & 0xC0) != 0x80) return 0;
  return static_cast<char32_t>((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
}

// Case of a code from U+00C0 (a letter), and its other case (0 when it has
// none of its own: ß, whose capital is SS, ĸ, ŉ, ı, İ and ſ).
struct code_case {
  bool upper;
  char32_t partner;
};

code_case case_of_code(char32_t c) {
  if (c <= 0xDE) return {true, c + 0x20};
  if (c == 0xDF) return {false, 0};
  if (c <= 0xFE) return {false, c - 0x20};
  if (c == 0xFF) return {false, 0x178};
  if (c == 0x130) return {true, 0};
  if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return {false, 0};
  if (c == 0x178) return {true, 0xFF};
  const bool odd = c & 1;
  // Upper case on the even codes, except from U+0139 to U+0148 and from
  // U+0179 on, where it is on the odd ones.
  const bool odd_upper = (c >= 0x139 && c <= 0x148) || c >= 0x179;
  const bool upper = odd == odd_upper;
  return {upper, upper ? c + 1 : c - 1};
}

void put_two_bytes(char32_t c, char* out) {
  out[0] = static_cast<char>(0xC0 | (c >> 6));
  out[1] = static_cast<char>(0x80 | (c & 0x3F));
}

// The bytes a word compares by, one letter at a time: either the folded
// letters (é as e, ß as ss) or each letter in lower case (ß as itself).
struct compare_stream {
  const char* p;
  bool folded;
  char pending[3] = {};
  int pending_at = 0;

  uint8_t next() {
    if (pending[pending_at] != 0) return static_cast<uint8_t>(pending[pending_at++]);
    const uint8_t c = static_cast<uint8_t>(*p);
    if (c == 0) return 0;
    latin_letter l = latin_letter_at(p);
    if (l.length == 0) {
      ++p;
      return c;
    }
    p += l.length;
    if (l.length == 1) return static_cast<uint8_t>(c | 0x20);
    pending_at = 0;
    if (folded) {
      pending[0] = l.folded[0];
      pending[1] = l.folded[1];
    } else if (l.upper && l.partner != 0) {
      put_two_bytes(l.partner, pending);
    } else {
      pending[0] = p[-2];
      pending[1] = p[-1];
    }
    return static_cast<uint8_t>(pending[pending_at++]);
  }
};

int compare_by(const char* a, const char* b, bool folded) {
  compare_stream x{a, folded}, y{b, folded};
  for (;;) {
    const uint8_t u = x.next(), v = y.next();
    if (u != v) return u < v ? -1 : 1;
    if (u == 0) return 0;
  }
}

}  // namespace

latin_letter latin_letter_at(const char* p) {
  const uint8_t c = static_cast<uint8_t>(*p);
  if (c < 0x80) {
    if (!is_letter(c)) return {};
    const bool upper = c <= 'Z';
    return {1, upper, !upper, singles[(c | 0x20) - 'a'], 0};
  }
  const char32_t code = two_byte_code(reinterpret_cast<const uint8_t*>(p));
  if (code < first_code || code > last_code) return {};
  const char* f = folded_of[code - first_code];
  if (*f == 0) return {};
  const code_case k = case_of_code(code);
  // ß has no capital of its own: it counts as neither case, so STRAßE is
  // written in capitals as much as STRASSE is.
  const bool neutral = code == 0xDF;
  return {2, k.upper, !k.upper && !neutral, f, k.partner};
}

int word_cmp_folded(const char* a, const char* b) {
  const int c = compare_by(a, b, true);
  return c != 0 ? c : compare_by(a, b, false);
}
