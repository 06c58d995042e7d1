// Verify mode of the dictionary compiler: loads a dictionary directory
// through the engine on the headless machine and shows that every kept word
// is found in each case form it must accept, and that near misses and
// wrong-case forms are not.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// fast and main are the kept words (select_words). Checks run on copies of
// the five files in a temporary directory (so the engine's new user
// dictionary is made there, empty), each session in a child process.
// Writes a summary and up to max_report failures of each kind to out.
// Returns 0 when everything holds, 1 otherwise.
int verify_dictionaries(const std::string& dir, const std::vector<std::string>& fast,
                        const std::vector<std::string>& main, std::FILE* out, int max_report = 20);
