// A project's word list: a file named .orthova-words in the folder of a
// checked file or in any folder above it, which every checker of files
// (orthova FILE, orthova-list --check, orthova-lsp) reads so that a team
// keeps its names out of every checker's way.
//
// The file is UTF-8 text, one word a line; a '#' starts a comment that runs
// to the line's end, and blanks around a word are dropped. A line that holds
// nothing else is empty; a line with blanks inside what is left holds no
// word and is passed over.
//
// Every list from the file's folder up to the root counts (a project's list
// and its parent's, as in a repository of several projects).
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* project_words_file = ".orthova-words";

// The words of one list file appended to words; false when it exists but
// could not be read (nothing is appended then). A missing file is empty.
bool read_project_words(const std::string& path, std::vector<std::string>& words);

// The lists that hold for file (a path, relative to the working directory or
// absolute): each .orthova-words from the file's folder up to the root that
// exists, nearest first.
std::vector<std::string> project_word_lists(std::string_view file);

// Words accepted beyond the dictionaries (a project's word list, a
// session's ignored words), with the forms the user dictionary gives a
// word: a lower-case word is also accepted Capitalised and in CAPS, a
// Capitalised one in CAPS; any other is accepted exactly as it stands.
struct accepted_words {
  std::set<std::string> forms;
};
void accept_word(accepted_words& words, std::string_view word);
bool is_accepted(const accepted_words& words, std::string_view word);

// Accepts the words of every list that holds for file (project_word_lists).
// False when a list could not be read: its path in failed (the others are
// taken all the same).
bool accept_project_words(std::string_view file, accepted_words& words, std::string& failed);
