// Shaping fuzz bytes into inputs of a chosen size, shared by the entries.
#pragma once

#include <cstddef>
#include <string>

// bytes repeated and cut to exactly target bytes; bytes as given when target
// is 0 or there is nothing to repeat.
inline std::string repeated_to(const std::string& bytes, size_t target) {
  if (target == 0 || bytes.empty()) return bytes;
  std::string out;
  out.reserve(target);
  while (out.size() < target) out += bytes;
  out.resize(target);
  return out;
}
