// Replays the kept fuzz corpus of the segment files
// (fuzz/correct/corpus/segments/) through its fuzz entry function, so that
// every input once found interesting keeps running in the ordinary and the
// sanitizer builds. A broken oracle aborts the test with its reason on stderr.
#include "../../fuzz/correct/correct_entries.h"
#include "corpus_replay.h"

namespace {

TEST(FuzzCorpus, SegmentFiles) {
  std::filesystem::path dir = std::filesystem::path(ORTHOVA_SOURCE_DIR) / "fuzz" / "correct" / "corpus" / "segments";
  EXPECT_GT(replay_corpus(dir, fuzz_segment_files), 0);
}

}  // namespace
