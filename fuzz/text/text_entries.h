// The entry point that feeds arbitrary bytes to every document format,
// shared by the libFuzzer target (fuzz/text/) and by the test that replays
// its corpus (tests/text/fuzz_replay_test.cpp). It checks its oracles and
// aborts with a message on stderr when one fails; it returns 0 otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

// A choice byte (the mode in its low three bits, the code language in the
// next three, skip_quoted in the top bit), then the text. The text is
// scanned whole, line by line with and without the lines' ends, and in every
// case the ranges must lie inside the text, in order, never overlapping or
// empty, and the entities too, outside every checked range. The word
// rule's spans, whole and inside the ranges, are the same with plain tokens
// taken in one step as through the whole rule.
int fuzz_formats(const uint8_t* data, size_t size);
