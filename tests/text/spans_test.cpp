// The text word rule: which spans a text gives (apostrophes, quotes,
// elided forms, skipped tokens, encodings), ranges, offsets, and the
// writer's apostrophes kept through a correction.
#include "text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The spans of text as their words; a known span (accepted by the rule
// itself) is written with a leading '='.
std::vector<std::string> spans(const std::string& text, text_encoding encoding = text_encoding::by_line,
                               const std::vector<text_range>* ranges = nullptr) {
  text_scan scan;
  scan.encoding = encoding;
  scan.ranges = ranges;
  std::vector<std::string> out;
  for (const word_span& w : text_words(text, scan))
    out.push_back((w.known ? "=" : "") + text.substr(w.start, w.length));
  return out;
}

using words = std::vector<std::string>;

}  // namespace

TEST(TextWords, ApostrophesQuotesAndElidedForms) {
  struct row {
    std::string text;
    words expected;
  } rows[] = {
      {"'hello' ''hello'' \"hi\"", {"hello", "hello", "hi"}},
      // TeX's quotes, `single' and ``double'', written in any text.
      {"`like this' and ``so'' `don't' students''", {"like", "this", "and", "so", "don't", "students"}},
      {"the students' books, two years' time", {"the", "students", "books", "two", "years", "time"}},
      {"don't isn\xE2\x80\x99t wrold\xE2\x80\x99s", {"don't", "isn\xE2\x80\x99t", "wrold\xE2\x80\x99s"}},
      {"\xE2\x80\x98quoted\xE2\x80\x99 parents\xE2\x80\x99", {"quoted", "parents"}},
      {"'Tis rock 'n' roll, tell 'em at five o'clock", {"='Tis", "rock", "='n'", "roll", "tell", "='em", "at", "five", "=o'clock"}},
      {"\xE2\x80\x99twas a 'tisket 'tis\xC3\xA9", {"=\xE2\x80\x99twas", "=a", "tisket", "tis\xC3\xA9"}},
  };
  for (const row& r : rows) EXPECT_EQ(spans(r.text), r.expected) << r.text;
}

TEST(TextWords, AddressesPathsAndMixedTokensAreSkipped) {
  struct row {
    std::string text;
    words expected;
  } rows[] = {
      {"see https://www.example.org/a_b?x=1 now", {"see", "now"}},
      {"at www.uni-x.de, or mailto:bob@x.io", {"at", "or"}},
      {"mail jane.doe+list@cs.example.edu today", {"mail", "today"}},
      {"host example.com and docs.rs/serde but e.g. not", {"host", "and", "but", "=e", "=g", "not"}},
      {"run /usr/bin/env or ~/bin/x or ./configure or C:\\Windows\\x", {"run", "or", "or", "or"}},
      {"x86_64 mp3 snake_case __init__ 42nd 1990s 3rd 1990's cat9dgo ok", {"ok"}},
      {"and/or well-known end.It teh", {"and", "or", "well", "known", "end", "It", "teh"}},
      {"\xE2\x80\x9Chttps://x.org\xE2\x80\x9D teh", {"teh"}},  // curly quotes end a URL
  };
  for (const row& r : rows) EXPECT_EQ(spans(r.text), r.expected) << r.text;
}

TEST(TextWords, LettersOfEachEncoding) {
  // Latin-1: its letters join words, its signs part them.
  EXPECT_EQ(spans("caf\xE9 \xABteh\xBB \xA0" "dgo \xBFqu\xE9?", text_encoding::latin1),
            (words{"caf\xE9", "teh", "dgo", "qu\xE9"}));
  // UTF-8: an invalid byte parts words and changes nothing else.
  EXPECT_EQ(spans("caf\xC3\xA9 \xE2\x80\x9Cteh\xE2\x80\x9D dgo\xFFwrold", text_encoding::utf8),
            (words{"caf\xC3\xA9", "teh", "dgo", "wrold"}));
  // A file's line with one stray byte is still UTF-8; a Latin-1 line is Latin-1.
  EXPECT_EQ(spans("\xE2\x80\x9Cteh\xE2\x80\x9D \xFF\nna\xEFve\n"), (words{"teh", "na\xEFve"}));
  // Mojibake sent as Latin-1 stays bytes: Ã is a letter, © and £ are not.
  EXPECT_EQ(spans("\xC3\xA9t\xC3\xA9 \xC2\xA3" "5 teh", text_encoding::latin1), (words{"=\xC3", "t\xC3", "=\xC2", "teh"}));
}

TEST(TextWords, EachLineReadInItsOwnEncoding) {
  // ASCII lines around a Latin-1 line and a UTF-8 one; a range that ends
  // before its line's byte from 0x80 up still reads the line whole.
  const std::string text = "teh dgo\ncat\nna\xEFve wrold\nab cd\ncaf\xC3\xA9 dgo\r\nteh\n\nwrold caf\xE9\n";
  struct range_case {
    std::vector<text_range> ranges;
    std::vector<std::pair<std::string, bool>> words;  // each word and whether its line is UTF-8
  };
  const range_case cases[] = {
      {{},
       {{"teh", true}, {"dgo", true}, {"cat", true}, {"na\xEFve", false}, {"wrold", false}, {"ab", true},
        {"cd", true}, {"caf\xC3\xA9", true}, {"dgo", true}, {"teh", true}, {"wrold", false}, {"caf\xE9", false}}},
      {{{46, 6}}, {{"wrold", false}}},
      {{{12, 2}, {24, 2}}, {{"na", false}, {"ab", true}}},
  };
  for (const range_case& c : cases) {
    text_scan scan;
    if (!c.ranges.empty()) scan.ranges = &c.ranges;
    std::vector<std::pair<std::string, bool>> got;
    for (const word_span& w : text_words(text, scan)) got.emplace_back(text.substr(w.start, w.length), w.utf8);
    EXPECT_EQ(got, c.words) << (c.ranges.empty() ? 0 : c.ranges[0].start);
  }
}

TEST(TextWords, OffsetsCountCharactersOfTheLine) {
  const std::string text = "na\xC3\xAFve wrold\n\xC3\xA9 teh";
  text_scan scan;
  scan.encoding = text_encoding::utf8;
  std::vector<word_span> w = text_words(text, scan);
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[1].offset, 6u);  // wrold: after five characters and a blank
  EXPECT_EQ(w[3].offset, 2u);  // teh: its own line's count
  EXPECT_TRUE(w[0].high);
  EXPECT_FALSE(w[1].high);
}

TEST(TextWords, RangesBoundWordsAndEdgesEndThem) {
  const std::string text = "teh <b>wrold</b>dgo cat";
  // Two ranges: "teh " and "wro" + "ld" parted by a range edge.
  const std::vector<text_range> ranges = {{0, 4}, {7, 3}, {10, 2}, {16, 3}};
  EXPECT_EQ(spans(text, text_encoding::utf8, &ranges), (words{"teh", "wro", "ld", "dgo"}));
  const std::vector<text_range> none;
  EXPECT_TRUE(spans(text, text_encoding::utf8, &none).empty());
  // Offsets still count from the line's start.
  text_scan scan;
  scan.ranges = &ranges;
  EXPECT_EQ(text_words(text, scan)[3].offset, 16u);
}

TEST(TextWords, LookupFormsAndTheWritersApostrophes) {
  const std::string text = "wrold\xE2\x80\x99s";
  std::vector<word_span> w = text_words(text, text_scan{});
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(span_lookup_form(text, w[0]), "wrold's");
  text_scan latin1;
  latin1.encoding = text_encoding::latin1;
  const std::string cafe = "caf\xE9";
  EXPECT_EQ(span_lookup_form(cafe, text_words(cafe, latin1)[0]), "caf\xC3\xA9");
  EXPECT_EQ(with_ascii_apostrophes("isn\xE2\x80\x99t"), "isn't");

  EXPECT_EQ(keep_writers_apostrophes("wrold\xE2\x80\x99s", "world's"), "world\xE2\x80\x99s");
  EXPECT_EQ(keep_writers_apostrophes("dont", "don't"), "don't");
  EXPECT_EQ(keep_writers_apostrophes("wont't", "won't"), "won't");
  EXPECT_EQ(keep_writers_apostrophes("o\xE2\x80\x99" "clok", "o'clock's"), "o\xE2\x80\x99" "clock\xE2\x80\x99s");

  // The length of the word at a position, as the correction screen measures it.
  const std::string line = "say 'helo' to the dogs' wrold\xE2\x80\x99s end";
  EXPECT_EQ(text_word_length_at(line, 5), 4u);   // helo, not its quote
  EXPECT_EQ(text_word_length_at(line, 18), 4u);  // dogs
  EXPECT_EQ(text_word_length_at(line, 24), 9u);  // wrold’s
  EXPECT_EQ(text_word_length_at(line, 4), 0u);
}

namespace {

std::vector<std::string> described(const std::string& text, const std::vector<word_span>& spans) {
  std::vector<std::string> out;
  for (const word_span& w : spans)
    out.push_back(text.substr(w.start, w.length) + "@" + std::to_string(w.start) + "+" + std::to_string(w.offset) +
                  (w.known ? "k" : "") + (w.high ? "h" : "") + (w.utf8 ? "u" : "") + (w.typographic ? "t" : ""));
  return out;
}

}  // namespace

// Tokens at the edge of what is taken in one step: the spans, every field
// of them, are the whole rule's.
TEST(TextWords, PlainTokensGiveTheWholeRulesSpans) {
  std::vector<std::string> texts = {
      "end. Mr. Smith, (the) \"quoted\" words; etc.) and so... on!",
      "www. www.example.org (www.x.io) awww. wwww. WWW. x.www. www",
      "end.It e.g. a.b.c docs.rs/x foo.)bar foo.com, foo.com. end.",
      "well-known and/or don't 'tis rock'n'roll x86 mp3 a_b ~/x ./y C:\\x a@b.org",
      "caf\xC3\xA9 na\xEF" "ve isn\xE2\x80\x99t \xE2\x80\x9Cquoted\xE2\x80\x9D tab\there\r\nnext line",
      "a b c I x, y. z!? #tag $x &amp; <b>bold</b> [link](x) {brace} |pipe| ^caret `tick`",
      "as: mailto: mailto:bob@x.org (mailto:) http: http://x.org a.: x:: ::y C:\\x see:www.x.io",
      "42 -- 3:16 % 1.5 (9) 9, ... -x- @ ~ 12:30pm 42nd 'tis 4'x 1\xC3\xA9 \x01\x02 x\x7F",
      // Line ends between plain tokens: each line's columns from 0 and its
      // own encoding (the third line Latin-1, the fourth UTF-8).
      "one two\n\n  three\tfour \r\nfive caf\xE9 six\nseven caf\xC3\xA9 eight\n\nnine 42\n-- ten\n",
  };
  // Every byte after runs of 1 to 17 letters (a run's end at each place in
  // eight bytes, and past them).
  std::string every_byte;
  for (int b = 0; b < 256; ++b)
    for (size_t letters = 1; letters <= 17; ++letters)
      every_byte += std::string(letters, letters % 2 ? 'q' : 'Z') + static_cast<char>(b) + "yz ";
  texts.push_back(every_byte);
  for (const std::string& text : texts) {
    for (text_encoding encoding : {text_encoding::by_line, text_encoding::utf8, text_encoding::latin1}) {
      const std::vector<text_range> ranges{{0, 11}, {14, 30}, {50, 200}};
      for (const std::vector<text_range>* r : {static_cast<const std::vector<text_range>*>(nullptr), &ranges}) {
        text_scan quick, whole;
        quick.encoding = whole.encoding = encoding;
        quick.ranges = whole.ranges = r;
        whole.plain_tokens_at_once = false;
        EXPECT_EQ(described(text, text_words(text, quick)), described(text, text_words(text, whole))) << text;
      }
    }
  }
}

// With plain_words, the words of plain tokens go there, in text order; one
// letter and the words of other tokens stay among the spans, and a token
// found not plain after its first letters (teh's, www.) leaves nothing in
// plain_words.
TEST(TextWords, PlainTokensWordsGoApart) {
  std::vector<text_range> plain;
  text_scan scan;
  scan.plain_words = &plain;
  const std::string text = "the teh, a cat x86 teh's dog. www.example.org end.";
  const std::vector<word_span> spans = text_words(text, scan);
  EXPECT_EQ(described(text, spans), (words{"a@9+9ku", "teh's@19+19u"}));
  words plain_words;
  for (const text_range& r : plain) plain_words.push_back(text.substr(r.start, r.length) + "@" + std::to_string(r.start));
  EXPECT_EQ(plain_words, (words{"the@0", "teh@4", "cat@11", "dog@25", "end@46"}));
  // Both lists together are the spans of a scan without it.
  std::vector<size_t> starts;
  for (const word_span& w : spans) starts.push_back(w.start);
  for (const text_range& r : plain) starts.push_back(r.start);
  std::sort(starts.begin(), starts.end());
  std::vector<size_t> whole;
  for (const word_span& w : text_words(text, text_scan{})) whole.push_back(w.start);
  EXPECT_EQ(starts, whole);
}
