// Loading the engine's dictionaries for a companion program (orthova-list,
// orthova-lsp, the Enchant provider), with the reasons for a failure named
// on standard error after the program's name.
#pragma once

#include "settings.h"

#include <string>

// Starts the headless machine, maps drive A to the program disk (dict_dir,
// else the user's disk of the variant, or ORTHOVA_DRIVE_A) and gives
// SPELL_INIT. True with dir set to the disk's directory; false with every
// reason printed ("PROGRAM: ..."), the engine not loaded.
bool start_dictionaries(const char* program, const char* dict_dir, const english_variant& variant, std::string& dir);

// A check or suggestion request that could not read the main dictionary
// (spell_error says how), printed for the disk in dir.
void report_dictionary_failure(const char* program, const std::string& dir);
