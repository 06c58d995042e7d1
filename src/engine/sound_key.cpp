// The sound-alike key of the extended suggester: a word's consonant sounds
// by the common rules of English spelling, so that words that are said alike
// share a key however they are spelled. Vowels count only at the start (as
// A); silent letters (kn, gn, wr at the start, gh before a consonant, mb at
// the end, h after a consonant it changes) are dropped; letters that spell
// one sound map to one symbol (ph f, ck k, c before e i y s, ch and sh X, th 0,
// dg before e i y j, q k, x ks, z s, v f).
#include "suggest_extended.h"

namespace {

bool vowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }
bool front_vowel(char c) { return c == 'e' || c == 'i' || c == 'y'; }

}  // namespace

void sound_key(std::string_view word, std::string& out) {
  char key[sound_key_size];
  out.assign(key, sound_key_chars(word, key));
}

size_t sound_key_chars(std::string_view word, char* key) {
  // At most two symbols per letter of a 31-letter prefix.
  struct {
    char* at;
    void push_back(char c) { *at++ = c; }
  } out{key};
  // The letters, folded, without repeats of the same letter (except c: "cc"
  // in "accept" says two sounds).
  char w[32];
  size_t n = 0;
  for (char ch : word) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 0x20);
    if (ch < 'a' || ch > 'z') continue;
    if (n > 0 && w[n - 1] == ch && ch != 'c') continue;
    if (n + 1 >= sizeof w) break;
    w[n++] = ch;
  }
  w[n] = 0;
  if (n == 0) return 0;
  size_t i = 0;
  // Silent first letters.
  if (n >= 2) {
    std::string_view two(w, 2);
    if (two == "kn" || two == "gn" || two == "pn" || two == "wr" || two == "ps") i = 1;
    else if (two == "ae") i = 1;
    else if (two == "wh") {
      out.push_back('W');
      i = 2;
    }
  }
  if (i == 0 && w[0] == 'x') {
    out.push_back('S');
    i = 1;
  } else if (i == 0 && (vowel(w[0]) || (w[0] == 'y' && n > 1 && !vowel(w[1])))) {
    out.push_back('A');
    i = 1;
  }
  auto at = [&](size_t k) { return k < n ? w[k] : '\0'; };
  for (; i < n; ++i) {
    char c = w[i];
    char next = at(i + 1);
    char prev = i > 0 ? w[i - 1] : '\0';
    switch (c) {
      case 'a': case 'e': case 'i': case 'o': case 'u': break;
      case 'b':
        if (!(prev == 'm' && next == '\0')) out.push_back('B');
        break;
      case 'c':
        if (next == 'i' && at(i + 2) == 'a') out.push_back('X');
        else if (next == 'h') {
          out.push_back(prev == 's' ? 'K' : 'X');
          ++i;
        } else if (front_vowel(next)) {
          if (prev != 's') out.push_back('S');
        } else if (next == 'k') {
          out.push_back('K');
          ++i;
        } else out.push_back('K');
        break;
      case 'd':
        if (next == 'g' && front_vowel(at(i + 2))) {
          out.push_back('J');
          ++i;
        } else out.push_back('T');
        break;
      case 'g':
        if (next == 'h') {
          // gh: silent before a consonant or at the end ("night", "though"),
          // g at the start ("ghost"), f after ou/au before the end ("laugh"
          // and "tough" are irregular: kept silent).
          if (i == 0) out.push_back('K');
          ++i;
        } else if (next == 'n' && (at(i + 2) == '\0' || (at(i + 2) == 'e' && at(i + 3) == 'd'))) {
          // silent in "sign", "signed"
        } else if (front_vowel(next)) out.push_back('J');
        else out.push_back('K');
        break;
      case 'h':
        // Sounded only before a vowel and not after a letter it changes.
        if (vowel(next) && !(prev == 'c' || prev == 's' || prev == 'p' || prev == 't' || prev == 'g'))
          out.push_back('H');
        break;
      case 'k':
        if (prev != 'c') out.push_back('K');
        break;
      case 'p':
        if (next == 'h') {
          out.push_back('F');
          ++i;
        } else out.push_back('P');
        break;
      case 'q':
        out.push_back('K');
        if (next == 'u') {
          out.push_back('W');
          ++i;
        }
        break;
      case 's':
        if (next == 'h') {
          out.push_back('X');
          ++i;
        } else if (next == 'i' && (at(i + 2) == 'o' || at(i + 2) == 'a')) out.push_back('X');
        else out.push_back('S');
        break;
      case 't':
        if (next == 'i' && (at(i + 2) == 'o' || at(i + 2) == 'a')) out.push_back('X');
        else if (next == 'h') {
          out.push_back('0');
          ++i;
        } else if (!(next == 'c' && at(i + 2) == 'h')) out.push_back('T');
        break;
      case 'v': out.push_back('F'); break;
      case 'w':
      case 'y':
        if (vowel(next)) out.push_back(c == 'w' ? 'W' : 'Y');
        break;
      case 'x':
        out.push_back('K');
        out.push_back('S');
        break;
      case 'z': out.push_back('S'); break;
      default: out.push_back(static_cast<char>(c - 0x20)); break;  // f j l m n r
    }
  }
  return static_cast<size_t>(out.at - key);
}
