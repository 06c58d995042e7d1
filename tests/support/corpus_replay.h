// Replays a kept fuzz corpus through its fuzz entry function, so that every
// input once found interesting keeps running, with its oracles, in the
// ordinary and the sanitizer builds. For GoogleTest programs: each input is
// a scoped trace, and its entry function must return 0.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Feeds every file of dir, in name order, to entry; returns how many.
inline int replay_corpus(const std::filesystem::path& dir, int (*entry)(const uint8_t*, size_t)) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(f.string());
    EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
  return static_cast<int>(files.size());
}
