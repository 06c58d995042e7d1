// Entry points that feed arbitrary bytes to the engine's loaders and to the
// check pass, shared by the libFuzzer targets (fuzz/) and by the test that
// replays the corpus (tests/engine/fuzz_replay_test.cpp). Each runs one whole
// SPELL_INIT .. SPELL_TERM cycle on the headless machine, with drive A on a
// temporary directory made at the first call, and returns 0.
#pragma once

#include <cstddef>
#include <cstdint>

// Two bytes give the length n of the index file (big-endian); the next n
// bytes are the index and the rest the data file. Both dictionaries are made
// of them; a text with words of every letter is then checked.
int fuzz_dictionary(const uint8_t* data, size_t size);
// The bytes are HUFFTREE.BIN, with good dictionaries; a text is checked.
int fuzz_tree(const uint8_t* data, size_t size);
// The bytes are USERDICT.TXT; a text is checked and a word added.
int fuzz_user_dict(const uint8_t* data, size_t size);
// The bytes are a text, checked with good dictionaries (both commands), and
// its first word added to the user dictionary.
int fuzz_check(const uint8_t* data, size_t size);
// The first byte chooses: odd, the rest is EXACTFRM.BIN as it is; even, the
// rest is its words (separated by zero bytes) in a table made for the good
// dictionaries, so that the words' checks and the lookups are reached. The
// table's words are looked up in several forms and suggested for.
int fuzz_exact_forms(const uint8_t* data, size_t size);
