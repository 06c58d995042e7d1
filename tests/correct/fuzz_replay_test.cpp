// Replays the kept fuzz corpus of the correction session (fuzz/correct/corpus/session/)
// through its fuzz entry function, so that every input once found
// interesting keeps running in the ordinary and the sanitizer builds. A
// broken oracle aborts the test with its reason on stderr.
#include "../../fuzz/correct/correct_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(FuzzCorpus, CorrectSession) {
  fs::path dir = fs::path(ORTHOVA_SOURCE_DIR) / "fuzz" / "correct" / "corpus" / "session";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(f.string());
    EXPECT_EQ(fuzz_correct_session(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
  EXPECT_GT(files.size(), 0u);
}

}  // namespace
