// The mode a document is checked in, from the language id its editor gives
// it: one table, which a setting may add to or override; an id the table
// does not know takes the mode of the document's file name.
#pragma once

#include "document_words.h"

#include <map>
#include <string>
#include <string_view>

// Settings' modes for language ids (language id to mode), which win over
// the table.
using language_mode_overrides = std::map<std::string, text_mode, std::less<>>;

text_mode mode_for_document(std::string_view language_id, std::string_view path,
                            const language_mode_overrides& overrides);
