// Strict UTF-8, as both platforms' browsers take text from the native side.
#pragma once

#include <cstddef>

// Length of the longest prefix of text that is strict UTF-8: whole
// characters only, no overlong forms, no surrogates, nothing past U+10FFFF.
// Equal to strlen(text) exactly when all of it is.
size_t editor_utf8_length(const char *text);
