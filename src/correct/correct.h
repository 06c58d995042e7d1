// Interactive correction: the correction loop over a segment's misspelled
// words, the text view with marked words, the replacement commands and the
// document-wide replace-all list, the word editor, the suggestion picker and
// the help page.
#pragma once

#include "engine.h"

// Set when the user leaves a document with F2 or Esc; cleared by the shell
// when a document starts.
extern bool menu_request;
// The document's OK ALL pairs (old word, replacement), in recorded order.
// Emptied by the shell when a document starts, released when it is done.
extern pair_record* replace_list;

// Walks the user through the misspelled words of the segment in text_buf.
// head is the segment's miss_list, updated when entries at its front are
// removed; the caller releases what remains afterwards.
void correct_segment(list_node** head);
