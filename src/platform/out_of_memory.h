// Running out of memory, in every program: the standard library's
// containers and operator new call the new-handler when an allocation
// fails, and the handler installed here ends the program with a one-line
// reason on standard error and exit status 1, never an uncaught exception
// and its abort. Before it says so, the program's power-off hook runs (an
// unsaved temporary file goes, as on every other unplanned ending), the
// machine gives the terminal back, and what standard output holds is
// written.
#pragma once

// Installs the handler for the program of the given name (a static text,
// shown before the reason).
void install_out_of_memory_handler(const char* program_name);
// The same ending, for an allocation the program cannot go on without that
// reports its failure by a return value (malloc, realloc, getline).
[[noreturn]] void out_of_memory();
