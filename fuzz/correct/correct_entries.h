// Entry points that drive interactive correction and the segment files with
// arbitrary bytes, shared by the libFuzzer targets (fuzz/correct/) and by
// the tests that replay the kept corpus (tests/correct/fuzz_replay_test.cpp,
// tests/shell/fuzz_replay_test.cpp). Each runs on the headless machine with
// its drives on temporary directories made at the first call, checks its
// oracles, and returns 0; a broken oracle is reported on stderr and aborts,
// so that libFuzzer keeps the input and a replay test fails loudly.
#pragma once

#include <cstddef>
#include <cstdint>

// One correction session. Byte 0 holds flags (text shape, monochrome,
// help.txt missing, a heap failure, pairs already recorded by an earlier
// segment), byte 1 the heap failure's allocation, bytes 2 and 3 the text's
// length n (big-endian, cut to what is there); the next n bytes are the
// segment's text and the rest a key script, one key per byte from a key
// alphabet. The text is placed in text_buf as the shell places a load,
// checked over a small dictionary and corrected with correct_segment.
// Oracles: no stray access to text_buf (between poisoned guard zones),
// text_end inside it with zeros after it, the remaining entries inside the
// text and in order, a changed text only with seg_changed set, and the new
// text equal to the old one with the misspelled words' places replaced.
int fuzz_correct_session(const uint8_t* data, size_t size);

// One document of up to three segment files loaded and saved back as the
// shell does it. Byte 0 holds flags (file count, a gap after file 1, names
// in upper case, what happens between load and save: nothing, seg_changed
// set, an edit, F2 with the question answered), byte 1 each of the first two
// files' size (a nibble each: as given, or the bytes repeated to a size
// around 8,192, 16,384 or 65,536), byte 2 a DOS file call to fail (0 for
// none), bytes 3 to 6 the lengths of files 0 and 1 (big-endian), the rest
// file 2 (or the last file). Oracles: the file count, each segment within
// the load size with zeros after it, every byte of each file up to its end
// or its first 0x1A found arriving once and in order, each file afterwards
// exactly its old bytes (unchanged, or the save refused or failed) or the
// segments as left in text_buf plus the 0x1A rule, no temporary file left.
int fuzz_segment_files(const uint8_t* data, size_t size);
