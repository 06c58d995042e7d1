// The dictionary engine: one entry point, spell_cmd, and the list type it
// hands back. Behind it: the fast and main dictionaries, the Huffman tree,
// the user dictionary, the common-misspelling tree and the engine's pool.
//
// Files are opened by bare name on the current drive through the platform's
// DOS file services: FASTDICT.IDX/.HUF, MAINDICT.IDX/.HUF, HUFFTREE.BIN and
// USERDICT.TXT. No file stays open between two commands.
#pragma once

#include <cstddef>
#include <cstdint>

// Command codes.
constexpr int16_t SPELL_CHECK = 1;
constexpr int16_t SPELL_SUGGEST = 2;
constexpr int16_t SPELL_CHECK_FAST = 3;
constexpr int16_t SPELL_ADD_USER = 4;
constexpr int16_t SPELL_INIT = 9;
constexpr int16_t SPELL_TERM = 10;

// spell_error values; cleared at the start of every command.
constexpr int16_t spell_ok = 0;
constexpr int16_t spell_open_failed = 1;
constexpr int16_t spell_short_read = 3;
constexpr int16_t spell_short_write = 4;
constexpr int16_t spell_close_failed = 5;
extern int16_t spell_error;

// The engine's one list type. value is a text (suggestions, failure names)
// or a position in the caller's text (miss_list).
struct list_node {
  char* value;
  list_node* link;
};

// A replace-all pair: both texts are heap copies owned by the record.
struct pair_record {
  char* first;
  char* second;
  pair_record* link;
};

// Runs one command over the inclusive range first..last with count (see the
// command table in engine.cpp). The caller owns the returned list.
list_node* spell_cmd(int16_t code, char* first, char* last, int16_t count);

// The general heap. heap_alloc returns null on failure, with no message.
void* heap_alloc(size_t n);
void heap_free(void* p);

// Appends value at the tail; returns the head.
list_node* list_append(char* value, list_node* list);
void free_list(list_node* list);        // nodes only
void free_list_texts(list_node* list);  // nodes and their texts
void free_pair_list(pair_record* list); // records and both texts
