// What a test's recorder program wrote: the lines of a text file.
#pragma once

#include <fstream>
#include <string>
#include <vector>

// The file's lines without their line feeds; none when it cannot be read.
inline std::vector<std::string> test_file_lines(const std::string &path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
