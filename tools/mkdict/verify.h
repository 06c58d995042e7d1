// Verify mode of the dictionary compiler: loads a dictionary directory
// through the engine on the headless machine and shows that every kept word
// is found in each case form it must accept, and that near misses and
// wrong-case forms are not.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// fast and main are the kept words (select_words), exact the exact-form
// table's (select_exact_words). Checks run on copies of the five files and
// the table in a temporary directory (so the engine's new user dictionary
// is made there, empty), each session in a child process. Writes a summary
// and up to max_report failures of each kind to out. With sample above 1,
// every sample-th word form and non-word is checked through the engine (the
// non-words still judged against every word of the lists), and every word
// form against the words the independent reader decodes from the files.
// Returns 0 when everything holds, 1 otherwise.
int verify_dictionaries(const std::string& dir, const std::vector<std::string>& fast,
                        const std::vector<std::string>& main, std::FILE* out, int max_report = 20,
                        size_t sample = 1, const std::vector<std::string>& exact = {});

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
// Session 3: the exact-form table loaded, every exact form accepted by
// spell_exact_accepts and every wrong-case form refused.
int verify_exact_session(const std::string& dir, const std::vector<std::string>& exact_forms,
                         const std::vector<std::string>& non_words, std::FILE* out, int max_report = 20);
// The forms of the exact words that session 3 asks: each word, with 's, and
// its ASCII capitals; and the wrong-case forms (all lower case, or only the
// first letter a capital) that no exact word accepts.
std::vector<std::string> verify_exact_forms(const std::vector<std::string>& exact);
std::vector<std::string> verify_exact_non_words(const std::vector<std::string>& exact);
int verify_main_session(const std::string& dir, const std::vector<std::string>& main_forms, std::FILE* out,
                        int max_report = 20);
