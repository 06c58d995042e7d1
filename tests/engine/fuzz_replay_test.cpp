// Replays the kept fuzz corpus (fuzz/corpus/<target>/) through the fuzz
// entry functions, so that every input once found interesting keeps running
// in the ordinary and the sanitizer builds.
#include "corpus_replay.h"
#include "fuzz_entries.h"

namespace {

int replay(const char* target, int (*entry)(const uint8_t*, size_t)) {
  return replay_corpus(std::filesystem::path(ORTHOVA_SOURCE_DIR) / "fuzz" / "corpus" / target, entry);
}

TEST(FuzzCorpus, Dictionary) { EXPECT_GT(replay("dictionary", fuzz_dictionary), 0); }
TEST(FuzzCorpus, Tree) { EXPECT_GT(replay("tree", fuzz_tree), 0); }
TEST(FuzzCorpus, UserDict) { EXPECT_GT(replay("user_dict", fuzz_user_dict), 0); }
TEST(FuzzCorpus, Check) { EXPECT_GT(replay("check", fuzz_check), 0); }
TEST(FuzzCorpus, ExactForms) { EXPECT_GT(replay("exact_forms", fuzz_exact_forms), 0); }

}  // namespace
