// Replays the formats' kept fuzz corpus (fuzz/text/corpus/formats/) through
// the fuzz entry, so that every input once found interesting keeps running,
// with its oracles, in the ordinary and the sanitizer builds.
#include "corpus_replay.h"
#include "text_entries.h"

TEST(FormatsFuzzCorpus, EveryModeOverItsCorpus) {
  EXPECT_GT(replay_corpus(std::filesystem::path(ORTHOVA_SOURCE_DIR) / "fuzz" / "text" / "corpus" / "formats",
                          fuzz_formats),
            0);
}
