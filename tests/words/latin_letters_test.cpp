// The Latin letters of UTF-8: their case and folding, the case classes and
// upcase_word over them, and the dictionaries' folded order.
#include "words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LatinLetters, CaseAndFoldOfEachKind) {
  struct Case {
    const char* text;
    int length;
    bool upper, lower;
    const char* folded;
  } cases[] = {
      {"a", 1, false, true, "a"},          {"Q", 1, true, false, "q"},
      {"\xC3\xA9", 2, false, true, "e"},   {"\xC3\x89", 2, true, false, "e"},      // é É
      {"\xC3\x9F", 2, false, false, "ss"}, {"\xC5\x93", 2, false, true, "oe"},     // ß œ
      {"\xC3\x86", 2, true, false, "ae"},  {"\xC3\xBF", 2, false, true, "y"},      // Æ ÿ
      {"\xC5\xB8", 2, true, false, "y"},   {"\xC5\x81", 2, true, false, "l"},      // Ÿ Ł
      {"\xC5\x82", 2, false, true, "l"},   {"\xC5\xBD", 2, true, false, "z"},      // ł Ž
      {"\xC3\xA5", 2, false, true, "a"},   {"\xC3\xB1", 2, false, true, "n"},      // å ñ
  };
  for (const Case& c : cases) {
    const latin_letter l = latin_letter_at(c.text);
    EXPECT_EQ(l.length, c.length) << c.text;
    EXPECT_EQ(l.upper, c.upper) << c.text;
    EXPECT_EQ(l.lower, c.lower) << c.text;
    EXPECT_STREQ(l.folded, c.folded) << c.text;
  }
  // Not letters: the multiplication sign, a lone continuation byte, a
  // digit, a code beyond the table (€), a cut sequence.
  for (const char* t : {"\xC3\x97", "\xA9", "7", "\xE2\x82\xAC", "\xC3"}) EXPECT_EQ(latin_letter_at(t).length, 0) << t;
}

TEST(LatinLetters, CaseClassesAndCapitals) {
  struct Case {
    const char* word;
    bool caps, lower, capitalised, regular;
  } cases[] = {
      {"\xC3\x84rger", false, false, true, true},           // Ärger
      {"\xC3\x84RGER", true, false, false, true},           // ÄRGER
      {"\xC3\xA4rGER", false, false, false, false},         // ärGER
      {"\xC3\xA9t\xC3\xA9", false, true, false, true},      // été
      {"\xC3\x89T\xC3\x89", true, false, false, true},      // ÉTÉ
      {"stra\xC3\x9F" "e", false, true, false, true},       // straße
      {"STRA\xC3\x9F" "E", true, false, false, true},       // STRAßE: ß is neither case
      {"\xC5\x92UVRE", true, false, false, true},           // ŒUVRE
      {"caf\xC3\x89", false, false, false, false},          // cafÉ
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_all_caps(c.word), c.caps) << c.word;
    EXPECT_EQ(is_all_lower(c.word), c.lower) << c.word;
    EXPECT_EQ(is_capitalised(c.word), c.capitalised) << c.word;
    EXPECT_EQ(is_regular_case(c.word), c.regular) << c.word;
  }
  for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},          // été ÉTÉ
           {"stra\xC3\x9F" "e", "STRA\xC3\x9F" "E"},            // ß stays
           {"\xC5\x93uvre", "\xC5\x92UVRE"},                    // œuvre
           {"\xC3\xBF", "\xC5\xB8"},                            // ÿ Ÿ
           {"x\xE2\x82\xAC" "y", "X\xE2\x82\xAC" "Y"}}) {       // € untouched
    std::string w = from;
    upcase_word(w.data());
    EXPECT_EQ(w, to) << from;
  }
}

TEST(LatinLetters, FoldedOrderThenTheAccents) {
  // Ascending in the dictionaries' order.
  const std::vector<std::string> ascending = {
      "cote", "cot\xC3\xA9", "c\xC3\xB4te", "c\xC3\xB4t\xC3\xA9", "coter",  // cote coté côte côté coter
      "fur", "f\xC3\xBCr", "furt",                                         // fur für furt
      "masse", "ma\xC3\x9F" "e", "massen",                                 // masse maße massen
      "\xC5\x93uvre", "ofen",                                              // œuvre under oe
      "zz", "}}}}}}}}"};
  for (size_t i = 0; i + 1 < ascending.size(); ++i) {
    EXPECT_LT(word_cmp_folded(ascending[i].c_str(), ascending[i + 1].c_str()), 0) << ascending[i];
    EXPECT_GT(word_cmp_folded(ascending[i + 1].c_str(), ascending[i].c_str()), 0) << ascending[i];
  }
  EXPECT_EQ(word_cmp_folded("F\xC3\x9CR", "f\xC3\xBCr"), 0);     // FÜR, für
  EXPECT_EQ(word_cmp_folded("\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"), 0);
  EXPECT_NE(word_cmp_folded("STRASSE", "stra\xC3\x9F" "e"), 0);   // SS meets ß only in a lookup
  // On ASCII words, exactly word_cmp_nocase.
  const char* ascii[] = {"", "a", "A", "ab", "aB", "a'b", "a-b", "a#", "don", "don't", "Zoo", "zoo's", "}}}}}}}}"};
  for (const char* x : ascii)
    for (const char* y : ascii) {
      const int f = word_cmp_folded(x, y), n = word_cmp_nocase(x, y);
      EXPECT_EQ((f > 0) - (f < 0), (n > 0) - (n < 0)) << x << " " << y;
    }
}

}  // namespace
