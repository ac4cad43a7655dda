// One message per line between the live stand-in (or a live test) and the
// page bridge: a JSON array of strings. Everything outside printable ASCII is
// written as \uXXXX, so a line never holds a raw line break and UTF-16 texts
// cross unchanged, unpaired surrogates included.
#pragma once

#include <string>
#include <vector>

// Appends text (UTF-16 units) as one JSON string.
void standin_line_append(std::string &line, const wchar_t *text, size_t chars);
// The same for UTF-8 text; its code points are written as UTF-16 escapes.
void standin_line_append_utf8(std::string &line, const std::string &text);
// A whole line for a list of UTF-8 strings, newline included.
std::string standin_line_of(const std::vector<std::string> &items);

// Reads a line written by the rules above (the newline already cut); false
// for anything else.
bool standin_line_read(const std::string &line, std::vector<std::wstring> &items);
std::string standin_line_utf8(const std::wstring &text);
