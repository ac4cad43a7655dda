// The full path of the module file this code is linked into, asked of the
// system for the code's own address (never taken from a host), so each
// plug-in module finds the files that lie beside it.
#pragma once

// A malloc'd UTF-8 text (release with free()), or null: on Windows the
// UTF-16 name converted strictly (the ANSI code page cannot name every
// folder a user's name puts in the path), on Linux the bytes the system gives.
char *module_path_query();
