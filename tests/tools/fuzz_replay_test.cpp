// Replays the tools' kept fuzz corpus (fuzz/tools/corpus/<target>/) through
// the fuzz entry functions, so that every input once found interesting keeps
// running, with its oracles, in the ordinary and the sanitizer builds. An
// oracle that fails aborts the test program with its message.
#include "tools_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Feeds every file of the target's corpus to entry; returns how many.
int replay(const char* target, int (*entry)(const uint8_t*, size_t)) {
  fs::path dir = fs::path(ORTHOVA_SOURCE_DIR) / "fuzz" / "tools" / "corpus" / target;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(f.string());
    EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
  return static_cast<int>(files.size());
}

TEST(ToolsFuzzCorpus, Writer) { EXPECT_GT(replay("writer", fuzz_writer), 0); }
TEST(ToolsFuzzCorpus, Pipe) { EXPECT_GT(replay("pipe", fuzz_pipe), 0); }
TEST(ToolsFuzzCorpus, List) { EXPECT_GT(replay("list", fuzz_list), 0); }

}  // namespace
