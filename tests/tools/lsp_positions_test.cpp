// The language server's positions (line ends of three kinds, code units of
// both encodings, positions past an end or inside a character) and its
// table of language ids.
#include "language_modes.h"
#include "positions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "a\r\nb\rc\nd" then a line holding é (2 bytes, 1 unit) and 😀 (4 bytes, 2 units).
const std::string text = "a\r\nb\rc\nd\n\xc3\xa9\xf0\x9f\x98\x80z";

TEST(lsp_positions, LineEndsAreLfCrLfAndLoneCr) {
  EXPECT_EQ(line_starts(text), (std::vector<size_t>{0, 3, 5, 7, 9}));
  EXPECT_EQ(line_starts(""), std::vector<size_t>{0});
  EXPECT_EQ(line_starts("x\n"), (std::vector<size_t>{0, 2}));
}

TEST(lsp_positions, OffsetsAndPositionsInEachEncoding) {
  struct position_case {
    text_position at;
    position_encoding encoding;
    size_t offset;
  };
  const std::vector<position_case> cases = {
      {{0, 0}, position_encoding::utf16, 0},   {{0, 1}, position_encoding::utf16, 1},
      {{1, 0}, position_encoding::utf16, 3},   {{2, 1}, position_encoding::utf16, 6},
      {{4, 1}, position_encoding::utf16, 11},  {{4, 3}, position_encoding::utf16, 15},
      {{4, 4}, position_encoding::utf16, 16},  {{4, 2}, position_encoding::utf8, 11},
      {{4, 6}, position_encoding::utf8, 15},   {{4, 7}, position_encoding::utf8, 16},
  };
  const std::vector<size_t> starts = line_starts(text);
  for (const position_case& c : cases) {
    EXPECT_EQ(offset_of(text, starts, c.at, c.encoding), c.offset) << c.at.line << ":" << c.at.character;
    const text_position back = position_of(text, starts, c.offset, c.encoding);
    EXPECT_EQ(back.line, c.at.line);
    EXPECT_EQ(back.character, c.at.character);
  }
}

TEST(lsp_positions, OutOfRangePositionsAreClampedToWholeCharacters) {
  const std::vector<size_t> starts = line_starts(text);
  // Past the line's end: the line's end, before its line break.
  EXPECT_EQ(offset_of(text, starts, {0, 9}, position_encoding::utf16), 1u);
  EXPECT_EQ(offset_of(text, starts, {1, 9}, position_encoding::utf16), 4u);
  // Past the last line: the text's end.
  EXPECT_EQ(offset_of(text, starts, {9, 0}, position_encoding::utf16), text.size());
  // Inside the surrogate pair, or inside a UTF-8 sequence: the character's start.
  EXPECT_EQ(offset_of(text, starts, {4, 2}, position_encoding::utf16), 11u);
  EXPECT_EQ(offset_of(text, starts, {4, 1}, position_encoding::utf8), 9u);
  EXPECT_EQ(offset_of(text, starts, {4, 4}, position_encoding::utf8), 11u);
}

TEST(lsp_modes, LanguageIdsSettingsAndFileNames) {
  const language_mode_overrides none;
  const language_mode_overrides settings = {{"markdown", text_mode::text}, {"asciidoc", text_mode::markdown}};
  EXPECT_EQ(mode_for_document("markdown", "/x/a.txt", none), text_mode::markdown);
  EXPECT_EQ(mode_for_document("latex", "", none), text_mode::tex);
  EXPECT_EQ(mode_for_document("html", "", none), text_mode::html);
  EXPECT_EQ(mode_for_document("mail", "", none), text_mode::email);
  EXPECT_EQ(mode_for_document("rust", "", none), text_mode::code);
  EXPECT_EQ(mode_for_document("plaintext", "/x/a.md", none), text_mode::text);
  EXPECT_EQ(mode_for_document("markdown", "", settings), text_mode::text);
  EXPECT_EQ(mode_for_document("asciidoc", "", settings), text_mode::markdown);
  // An id nobody knows: the file's name.
  EXPECT_EQ(mode_for_document("unknown", "/x/notes.md", none), text_mode::markdown);
  EXPECT_EQ(mode_for_document("unknown", "/x/paper.tex", none), text_mode::tex);
  EXPECT_EQ(mode_for_document("unknown", "/x/.md", none), text_mode::text);
  EXPECT_EQ(mode_for_document("", "/x/notes", none), text_mode::text);
}

}  // namespace
