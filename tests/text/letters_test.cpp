// Bytes from 0x80 up: UTF-8 sequences, letters among them, how a file's
// line is read, and the plain load cut.
#include "text.h"
#include "words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>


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

TEST(LineIsUtf8, ByLineOneStrayByteKeepsALineUtf8) {
  struct row {
    std::string line;
    bool utf8;
  } rows[] = {
      {"plain", true},
      {"caf\xC3\xA9", true},
      {"caf\xE9 fianc\xE9", false},                          // Latin-1 only
      {"\xE2\x80\x9Cteh\xE2\x80\x9D \xFF", true},          // UTF-8 with a stray byte
      {"\xC3\x83\xC2\xA9", true},                          // mojibake is valid UTF-8
  };
  for (const row& r : rows) {
    EXPECT_EQ(line_is_utf8(r.line, text_encoding::by_line), r.utf8) << r.line;
    EXPECT_TRUE(line_is_utf8(r.line, text_encoding::utf8));
    EXPECT_FALSE(line_is_utf8(r.line, text_encoding::latin1));
  }
}

// A correction for a Latin-1 line: UTF-8 up to U+00FF becomes its bytes;
// anything beyond, or bytes that are no UTF-8, is refused and out kept.
TEST(Utf8AsLatin1, UpToU00FFOnly) {
  struct row {
    std::string word;
    bool fits;
    std::string latin1;
  } rows[] = {
      {"naive", true, "naive"},
      {"na\xC3\xAFve", true, "na\xEFve"},
      {"\xC3\xBF\xC2\xA0", true, "\xFF\xA0"},
      {"\xC5\x82\xC3\xB3" "dz", false, "kept"},   // ł is U+0142
      {"don\xE2\x80\x99t", false, "kept"},          // U+2019
      {"caf\xE9", false, "kept"},                     // Latin-1 already
      {"", true, ""},
  };
  for (const row& r : rows) {
    std::string out = "kept";
    EXPECT_EQ(utf8_as_latin1(r.word, &out), r.fits) << r.word;
    EXPECT_EQ(out, r.latin1) << r.word;
  }
}

TEST(PlainLoadCut, CutsAfterTheLastBlankElseKeepsWordsAndSequencesWhole) {
  // A load that ends inside an address: cut after the blank before it.
  std::string load = "see https://exam";
  EXPECT_EQ(plain_load_cut_length(load.data(), static_cast<long>(load.size())), 4);
  std::string quoted = "one 'two";
  EXPECT_EQ(plain_load_cut_length(quoted.data(), static_cast<long>(quoted.size())), 4);
  // No blank: no word and no UTF-8 sequence is split.
  std::string unbroken = "one-two-caf\xC3";
  EXPECT_EQ(plain_load_cut_length(unbroken.data(), static_cast<long>(unbroken.size())), 8);
  std::string whole = "\xC3\xA9\xC3\xA9";
  EXPECT_EQ(plain_load_cut_length(whole.data(), 4), 4);
}
