// Replays the kept fuzz corpus (fuzz/corpus/<target>/) through the fuzz
// entry functions, so that every input once found interesting keeps running
// in the ordinary and the sanitizer builds.
#include "fuzz_entries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Feeds every file of the target's corpus to entry; returns how many.
int replay(const char* target, int (*entry)(const uint8_t*, size_t)) {
  fs::path dir = fs::path(ORTHOVA_SOURCE_DIR) / "fuzz" / "corpus" / target;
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

TEST(FuzzCorpus, Dictionary) { EXPECT_GT(replay("dictionary", fuzz_dictionary), 0); }
TEST(FuzzCorpus, Tree) { EXPECT_GT(replay("tree", fuzz_tree), 0); }
TEST(FuzzCorpus, UserDict) { EXPECT_GT(replay("user_dict", fuzz_user_dict), 0); }
TEST(FuzzCorpus, Check) { EXPECT_GT(replay("check", fuzz_check), 0); }

}  // namespace
