// The word scanner, the token reader and the case classes.
#include "words.h"

#include "headless.h"
#include "platform.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every word next_word reports over the whole of text, as the check pass
// walks it: while the word start lies before the range's last byte.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  const char* first = text.data();
  const char* last = first + text.size() - 1;
  char word[word_buf_size];
  const char* start;
  const char* resume;
  next_word(first, first, last, word, &start, &resume);
  while (start < last) {
    out.push_back(word);
    next_word(first, resume, last, word, &start, &resume);
  }
  return out;
}

TEST(NextWord, RangeOfOneLetterWordsYieldsNoWord) {
  char word[word_buf_size];
  const char* start;
  const char* resume;
  // Ending on a separator: the empty word, both positions at the end.
  std::string text = "a I x ";
  const char* last = text.data() + text.size() - 1;
  next_word(text.data(), text.data(), last, word, &start, &resume);
  EXPECT_STREQ(word, "");
  EXPECT_EQ(start, last);
  EXPECT_EQ(resume, last);
  // Ending on the x: the one-character word at the end, which no caller takes.
  last = text.data() + text.size() - 2;
  next_word(text.data(), text.data(), last, word, &start, &resume);
  EXPECT_STREQ(word, "x");
  EXPECT_EQ(start, last);
  EXPECT_EQ(resume, last);
}

TEST(NextWord, WordEndingAtTheRangeEndLeavesResumeThere) {
  std::string text = "teh cat";
  const char* first = text.data();
  const char* last = first + text.size() - 1;
  char word[word_buf_size];
  const char* start;
  const char* resume;
  next_word(first, first, last, word, &start, &resume);
  EXPECT_STREQ(word, "teh");
  EXPECT_EQ(start, first);
  EXPECT_EQ(resume, first + 3);
  next_word(first, resume, last, word, &start, &resume);
  EXPECT_STREQ(word, "cat");
  EXPECT_EQ(start, first + 4);
  EXPECT_EQ(resume, last);
  next_word(first, resume, last, word, &start, &resume);
  EXPECT_STREQ(word, "t");
  EXPECT_EQ(start, last);
}

TEST(NextWord, WhatSeparatesAndWhatJoins) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"well-known x", {"well", "known"}},
      {"don't 'tis dogs' .", {"don't", "'tis", "dogs'"}},
      {"\x12" "bold x", {"old"}},                // b is a formatting code byte
      {"ab\x12" "cd x", {"ab"}},                 // c is a code byte, and d alone is no word
      {"x7y caf\xe9 ok", {"caf", "ok"}},       // digits and high bytes end words
      {std::string(35, 'q') + " x", {std::string(29, 'q'), std::string(6, 'q')}},
  };
  for (const Case& c : cases) EXPECT_EQ(words_of(c.text), c.words) << c.text;
}

TEST(NextWord, LetterAtBufferStartIsAWordCharacterWhateverLiesBefore) {
  char text[] = "\x12" "ab";
  EXPECT_TRUE(is_word_char_at(text + 1, text + 1));
  EXPECT_FALSE(is_word_char_at(text, text + 1));
}

TEST(CaseClasses, Table) {
  struct Case {
    const char* w;
    bool caps, lower, capitalised, regular;
  } cases[] = {
      {"", true, true, false, true},          {"A", true, false, true, true},
      {"paris", false, true, false, true},    {"Paris", false, false, true, true},
      {"PARIS", true, false, false, true},    {"McDonald", false, false, false, false},
      {"pARIS", false, false, false, false},  {"PAris", false, false, false, false},
      {"'Tis", false, false, false, false},   {"'tis", false, true, false, true},
      {"DON'T", true, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_all_caps(c.w), c.caps) << c.w;
    EXPECT_EQ(is_all_lower(c.w), c.lower) << c.w;
    EXPECT_EQ(is_capitalised(c.w), c.capitalised) << c.w;
    EXPECT_EQ(is_regular_case(c.w), c.regular) << c.w;
  }
  EXPECT_TRUE(is_vowel('E'));
  EXPECT_FALSE(is_vowel('y'));
  EXPECT_TRUE(is_token_joiner('#'));
  EXPECT_FALSE(is_word_joiner('-'));
  EXPECT_TRUE(char_in('b', "abc"));
  EXPECT_FALSE(char_in(0, "abc"));
}

TEST(WordCmpNocase, OrderOfWordsAndKeys) {
  EXPECT_EQ(word_cmp_nocase("Paris", "paris"), 0);
  EXPECT_LT(word_cmp_nocase("don", "don't"), 0);
  EXPECT_GT(word_cmp_nocase("don't", "don"), 0);
  // End of word < # < ' < - < letters < the end key's brace.
  const char* order[] = {"a", "a#", "a'", "a-", "aA", "ab", "aZ", "}}}}}}}}"};
  for (size_t i = 0; i + 1 < std::size(order); ++i)
    EXPECT_LT(word_cmp_nocase(order[i], order[i + 1]), 0) << order[i];
  EXPECT_LT(word_cmp_nocase(std::string(29, 'z').c_str(), "}}}}}}}}"), 0);
  char w[] = "don't 9x";
  upcase_word(w);
  EXPECT_STREQ(w, "DON'T 9X");
}

TEST(ReadToken, TokensSeparatorsAndTheFileEnd) {
  temp_dir disk;
  headless_start();
  platform_map_drive(0, disk.path.c_str());
  dos_select_disk(0);
  ASSERT_TRUE(write_file(disk.file("t1"), "ab\n#\n"));
  ASSERT_TRUE(write_file(disk.file("t2"), " \x01" "cd"));
  ASSERT_TRUE(write_file(disk.file("t3"), std::string(31, 'k') + " x-y"));
  char buf[word_buf_size];
  int f = dos_open("t1", dos_access_read);
  EXPECT_TRUE(read_token(f, buf));
  EXPECT_STREQ(buf, "ab");
  EXPECT_TRUE(read_token(f, buf));
  EXPECT_STREQ(buf, "#");
  EXPECT_FALSE(read_token(f, buf));
  EXPECT_STREQ(buf, "");
  dos_close(f);
  f = dos_open("t2", dos_access_read);
  EXPECT_FALSE(read_token(f, buf));
  EXPECT_STREQ(buf, "cd");
  dos_close(f);
  // 29 characters are stored; the 30th is consumed and lost.
  f = dos_open("t3", dos_access_read);
  EXPECT_TRUE(read_token(f, buf));
  EXPECT_EQ(std::string(buf), std::string(29, 'k'));
  EXPECT_TRUE(read_token(f, buf));
  EXPECT_STREQ(buf, "k");
  EXPECT_FALSE(read_token(f, buf));
  EXPECT_STREQ(buf, "x-y");
  dos_close(f);
  // A failed read ends the token like the end of the file, and says so.
  f = dos_open("t1", dos_access_read);
  bool failed = false;
  platform_fail_file_call(2);
  EXPECT_FALSE(read_token(f, buf, &failed));
  EXPECT_STREQ(buf, "a");
  EXPECT_TRUE(failed);
  EXPECT_TRUE(read_token(f, buf, &failed));
  EXPECT_FALSE(failed);
  dos_close(f);
}

}  // namespace
