// Replays the tools' kept fuzz corpus (fuzz/tools/corpus/<target>/) through
// the fuzz entry functions, so that every input once found interesting keeps
// running, with its oracles, in the ordinary and the sanitizer builds. An
// oracle that fails aborts the test program with its message.
#include "corpus_replay.h"
#include "tools_entries.h"

namespace {

int replay(const char* target, int (*entry)(const uint8_t*, size_t)) {
  return replay_corpus(std::filesystem::path(ORTHOVA_SOURCE_DIR) / "fuzz" / "tools" / "corpus" / target, entry);
}

TEST(ToolsFuzzCorpus, Writer) { EXPECT_GT(replay("writer", fuzz_writer), 0); }
TEST(ToolsFuzzCorpus, Pipe) { EXPECT_GT(replay("pipe", fuzz_pipe), 0); }
TEST(ToolsFuzzCorpus, List) { EXPECT_GT(replay("list", fuzz_list), 0); }

}  // namespace
