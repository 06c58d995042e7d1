// Replays the kept fuzz corpus of the correction session
// (fuzz/correct/corpus/session/) through its fuzz entry function, so that
// every input once found interesting keeps running in the ordinary and the
// sanitizer builds. A broken oracle aborts the test with its reason on stderr.
#include "../../fuzz/correct/correct_entries.h"
#include "corpus_replay.h"

namespace {

TEST(FuzzCorpus, CorrectSession) {
  std::filesystem::path dir = std::filesystem::path(ORTHOVA_SOURCE_DIR) / "fuzz" / "correct" / "corpus" / "session";
  EXPECT_GT(replay_corpus(dir, fuzz_correct_session), 0);
}

}  // namespace
