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
// With every above 1, only every Nth word of each list and its near misses
// are checked (near misses are still judged against all the words).
int verify_dictionaries(const std::string& dir, const std::vector<std::string>& fast,
                        const std::vector<std::string>& main, std::FILE* out, int max_report = 20,
                        uint32_t every = 1);

// The pieces of a verify run, for callers that run the sessions in their
// own process (the fuzz targets). Each session starts the headless machine
// with drive A on dir, gives SPELL_INIT and ends with SPELL_TERM; the
// engine creates USERDICT.TXT in dir when it is missing.

// Every form that the check pass must accept of each word (accepted_forms).
std::vector<std::string> verify_forms(const std::vector<std::string>& words);
// Near misses and wrong-case forms of the words that no word of the list
// accepts, sorted and unique.
std::vector<std::string> verify_non_words(const std::vector<std::string>& words, uint32_t every = 1);
// Replaces dir's fast dictionary by an empty one coded with the given
// end-of-word code ('0' and '1' characters); false when it cannot be written.
bool verify_write_empty_fast(const std::string& dir, const std::string& end_code);
// Session 1: every fast form passes SPELL_CHECK_FAST and every non-word is
// listed by SPELL_CHECK. Session 2 (on a directory whose fast dictionary is
// empty): every main form passes SPELL_CHECK. Each returns 0 when all
// holds, 1 otherwise, reporting what failed to out.
int verify_fast_session(const std::string& dir, const std::vector<std::string>& fast_forms,
                        const std::vector<std::string>& non_words, std::FILE* out, int max_report = 20);
int verify_main_session(const std::string& dir, const std::vector<std::string>& main_forms, std::FILE* out,
                        int max_report = 20);
