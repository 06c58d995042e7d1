// Plain text's bytes from 0x80 up: UTF-8 sequences, letters among them, the
// rule that passes a word touching one over whole, and the plain load cut.
#include "words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Whether the word starting at offset `at` of text is passed over whole.
bool passed(const std::string& text, size_t at) {
  return is_passed_over_whole(text.data(), text.data() + at, text.data() + text.size());
}

}  // namespace

TEST(Utf8Sequence, WellFormedAndBroken) {
  struct row {
    std::string bytes;
    int length;
    char32_t cp;
  } rows[] = {
      {"a", 1, U'a'},
      {"\xC3\xA9", 2, U'\u00E9'},
      {"\xE2\x80\x99", 3, U'\u2019'},
      {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
      {"\xC3", 0, 0},              // cut by the limit
      {"\xE9t", 0, 0},             // Latin-1 byte
      {"\xC0\xA9", 0, 0},          // overlong
      {"\xED\xA0\x80", 0, 0},      // surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
      {"\xA9", 0, 0},              // lone continuation
  };
  for (const row& r : rows) {
    char32_t cp = 0;
    EXPECT_EQ(utf8_sequence(r.bytes.data(), r.bytes.data() + r.bytes.size(), &cp), r.length) << r.bytes;
    if (r.length > 0) {
      EXPECT_EQ(cp, r.cp) << r.bytes;
    }
  }
}

TEST(HighLetters, LettersAndTheRest) {
  for (char32_t cp : {U'\u00E9', U'\u00EF', U'\u00C0', U'\u00DF', U'\u0153', U'\u03B1', U'\u0436', U'\u0301',
                      U'\u4E2D'})
    EXPECT_TRUE(is_high_letter(cp)) << static_cast<unsigned>(cp);
  for (char32_t cp : {U'a', U'\u00A0', U'\u00AB', U'\u00B0', U'\u00D7', U'\u00F7', U'\u2019', U'\u201C',
                      U'\u2014', U'\u20AC', U'\u2192', U'\u3001', U'\uFEFF', U'\U0001F600'})
    EXPECT_FALSE(is_high_letter(cp)) << static_cast<unsigned>(cp);
}

// Each word of each text, by the offset of its first letter, and whether it
// is passed over whole.
TEST(PassedOverWhole, WordsTouchingLettersFrom0x80Up) {
  struct row {
    std::string text;
    size_t at;
    bool whole;
  } rows[] = {
      {"caf\xC3\xA9 au lait", 0, true},           // café
      {"caf\xC3\xA9 au lait", 6, false},          // au
      {"na\xC3\xAFve", 0, true},                  // na of naïve
      {"na\xC3\xAFve", 4, true},                  // ve of naïve
      {"\xC3\xA9t\xC3\xA9", 2, true},             // t of été
      {"\xE2\x80\x9CHello\xE2\x80\x9D", 3, false},  // “Hello”: quotes are not letters
      {"isn\xE2\x80\x99t it", 0, true},          // isn’t: the apostrophe inside a word joins it
      {"isn\xE2\x80\x99t it", 6, true},          // t of isn’t
      {"isn\xE2\x80\x99t it", 8, false},         // it
      {"the dogs\xE2\x80\x99 bowls", 4, false},  // dogs’: no letter after the quote
      {"\xE2\x80\x99tis true", 3, false},          // ’tis: no letter before it
      {"\xE2\x80\x98quoted\xE2\x80\x99 here", 3, false},  // ‘quoted’: single quotes
      {"word\xC2\xA0next", 0, false},             // a no-break space separates
      {"word\xC2\xA0next", 6, false},
      {"caf\xE9 latin-1", 0, true},               // a byte of another encoding is a letter
      {"plain text", 6, false},
      {"x\xC3", 0, true},                         // a cut sequence at the end counts as a letter
  };
  for (const row& r : rows) EXPECT_EQ(passed(r.text, r.at), r.whole) << r.text << " at " << r.at;
}

TEST(PassedOverWhole, ReadsNothingOutsideTheRange) {
  std::string text = "\xC3\xA9" "abc" "\xC3\xA9";
  // The range is only "abc": the high bytes around it are not read.
  EXPECT_FALSE(is_passed_over_whole(text.data() + 2, text.data() + 2, text.data() + 5));
  EXPECT_TRUE(is_passed_over_whole(text.data(), text.data() + 2, text.data() + 5));
}

TEST(PlainLoadCut, KeepsWordsWithHighLettersTogether) {
  // A load that ends inside "café": the ASCII cut would keep "caf" apart.
  std::string load = "one two caf\xC3";
  EXPECT_EQ(load_cut_length(load.data(), static_cast<long>(load.size())), static_cast<long>(load.size()));
  EXPECT_EQ(plain_load_cut_length(load.data(), static_cast<long>(load.size())), 8);
  std::string ascii = "one two three";
  EXPECT_EQ(plain_load_cut_length(ascii.data(), static_cast<long>(ascii.size())),
            load_cut_length(ascii.data(), static_cast<long>(ascii.size())));
  std::string whole = "\xC3\xA9\xC3\xA9";
  EXPECT_EQ(plain_load_cut_length(whole.data(), 4), 4);
}
