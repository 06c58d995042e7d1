// Entry points that feed arbitrary bytes to the companion tools, shared by
// the libFuzzer targets (fuzz/tools/) and by the test that replays their
// corpus (tests/tools/fuzz_replay_test.cpp). Each checks its oracles and
// aborts with a message on stderr when one fails; it returns 0 otherwise.
// Files go to temporary directories made at the first call and removed when
// the process exits.
#pragma once

#include <cstddef>
#include <cstdint>

// The dictionary compiler's pipeline and the writer. Bytes: a flags byte,
// the block size (2 bytes), the fast block size (2), the first table's share
// (1), the number of pieces to choose (1), then up to three lists separated
// by zero bytes (fast, main, pieces), one word a line. The files written
// must read back to the kept words, keep every invariant and limit, load
// through the engine and accept every kept word in each form it allows.
int fuzz_writer(const uint8_t* data, size_t size);
// The pipe protocol (orthova-list -a) over a small dictionary: the bytes are
// the input lines. Every checked line is answered by well-formed result
// lines, one per word, and one empty line.
int fuzz_pipe(const uint8_t* data, size_t size);
// List mode (orthova-list) over a small dictionary: a mode byte, then either
// the file itself or a size and a pattern repeated to that size (around
// 8,192, 16,384 or 24,576 bytes). The occurrences listed are those of one
// check over the whole text, away from words that a load boundary splits,
// and the dictionaries held in memory (resident.h) list the same, byte for
// byte, as the engine's lookups.
int fuzz_list(const uint8_t* data, size_t size);
