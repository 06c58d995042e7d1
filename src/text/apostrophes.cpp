// Apostrophes: the typographic one, the elided forms that are words of
// their own, and a correction written with the writer's apostrophes.
#include "text.h"
#include "text_internal.h"

#include <array>
#include <cstdint>

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char folded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

// Elided forms, written with ASCII apostrophes, in lower case. Those that
// begin with an apostrophe are found where a word would begin; the others
// (o'clock) are whole words of the rule.
constexpr std::array<std::string_view, 13> elided_forms = {
    "'tis", "'twas", "'twere", "'twill", "'twould", "'em", "'n'", "'til", "'cause", "'bout", "'round", "o'clock",
    "ma'am"};

// Whether text from at (with either apostrophe in UTF-8) spells form, ignoring case;
// the bytes it takes in *length.
bool spells(std::string_view text, size_t at, size_t end, std::string_view form, bool utf8, size_t* length) {
  size_t i = at;
  for (char f : form) {
    if (i >= end) return false;
    if (f == '\'') {
      if (text[i] == '\'') {
        ++i;
      } else if (utf8 && typographic_apostrophe_at(text, i, end)) {
        i += typographic_apostrophe_length;
      } else {
        return false;
      }
    } else if (folded(text[i]) == f) {
      ++i;
    } else {
      return false;
    }
  }
  *length = i - at;
  return true;
}

}  // namespace

bool typographic_apostrophe_at(std::string_view text, size_t at, size_t end) {
  return end - at >= typographic_apostrophe_length && text.substr(at, 3) == "\xE2\x80\x99";
}

size_t elided_form_length(std::string_view text, size_t at, size_t end, bool utf8) {
  if (text[at] != '\'' && !(utf8 && typographic_apostrophe_at(text, at, end))) return 0;
  for (std::string_view form : elided_forms) {
    size_t n = 0;
    if (form[0] != '\'' || !spells(text, at, end, form, utf8, &n)) continue;
    // A form ends its word: no letter goes on after it.
    if (at + n < end && is_ascii_letter(text[at + n])) continue;
    return n;
  }
  return 0;
}

bool is_elided_word(std::string_view word) {
  for (std::string_view form : elided_forms) {
    size_t n = 0;
    if (form[0] != '\'' && spells(word, 0, word.size(), form, true, &n) && n == word.size()) return true;
  }
  return false;
}

std::string keep_writers_apostrophes(std::string_view old_word, std::string_view replacement) {
  // The writer's apostrophes in order: true for a typographic one.
  std::string kinds;
  for (size_t i = 0; i < old_word.size();) {
    if (old_word[i] == '\'') {
      kinds += 'a';
      ++i;
    } else if (typographic_apostrophe_at(old_word, i, old_word.size())) {
      kinds += 't';
      i += typographic_apostrophe_length;
    } else {
      ++i;
    }
  }
  std::string out;
  size_t nth = 0;
  for (char c : replacement) {
    if (c == '\'' && !kinds.empty()) {
      char kind = kinds[nth < kinds.size() ? nth : kinds.size() - 1];
      ++nth;
      out += kind == 't' ? std::string_view("\xE2\x80\x99") : std::string_view("'");
    } else {
      out += c;
    }
  }
  return out;
}

std::string with_ascii_apostrophes(std::string_view word) {
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    if (typographic_apostrophe_at(word, i, word.size())) {
      out += '\'';
      i += typographic_apostrophe_length - 1;
    } else {
      out += word[i];
    }
  }
  return out;
}
