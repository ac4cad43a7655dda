// Whole-file text I/O and template filling for the generator.
#pragma once

#include <string>

// The file's bytes; false when it cannot be read.
bool text_file_read(const std::string &path, std::string *text);

// Writes beside the target and renames, so a failed run never leaves a
// half-written file that the build would take as up to date.
bool text_file_write(const std::string &path, const std::string &text);

// Replaces the one occurrence of marker; false when it occurs never or twice
// (a template and its generator out of step).
bool text_fill(std::string *text, const std::string &marker, const std::string &content);

// Shortest decimal text that reads back as the same 32-bit float.
std::string text_float(float value);
