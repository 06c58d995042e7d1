// Helpers shared by the files of src/text; not for other modules.
#pragma once

#include <cstddef>
#include <string_view>

// The length of the URL, e-mail address, host name or file path that starts
// at byte at of text (a token's start: no letter, digit or joining sign
// before it), reading nothing at or beyond end; 0 when none starts there.
size_t skipped_token_length(std::string_view text, size_t at, size_t end);

// The length of the elided form ('tis, 'em, 'n', ...) that starts with the
// apostrophe at byte at of text (ASCII ' or U+2019 when utf8), reading
// nothing at or beyond end; 0 when none does.
size_t elided_form_length(std::string_view text, size_t at, size_t end, bool utf8);
// True for an elided form that is a word between letters (o'clock), with
// either apostrophe, in any case.
bool is_elided_word(std::string_view word);

// The byte length of U+2019 in UTF-8, and whether it stands at text[at].
constexpr size_t typographic_apostrophe_length = 3;
bool typographic_apostrophe_at(std::string_view text, size_t at, size_t end);

// The offset of the first byte from 0x80 up in text[from, to), to when
// there is none.
size_t first_high_byte(std::string_view text, size_t from, size_t to);
