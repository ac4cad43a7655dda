/*
 * Helpers the generator uses to read templates, fill their markers and write results, plus the
 * float formatting used in generated text.
 */
#include "text_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

bool text_file_read(const std::string &path, std::string *text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *text = s.str();
  return !in.bad();
}

bool text_file_write(const std::string &path, const std::string &text) {
  // The temporary file sits in the target's directory, so the rename stays on one file system.
  const std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::remove(partial.c_str());
      return false;
    }
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

bool text_fill(std::string *text, const std::string &marker, const std::string &content) {
  const size_t at = text->find(marker);
  // Searching again from at + 1 also finds a second copy that overlaps the first.
  if (at == std::string::npos || text->find(marker, at + 1) != std::string::npos) return false;
  text->replace(at, marker.size(), content);
  return true;
}

std::string text_float(float value) {
  char buffer[32];
  // Whole numbers below 1e9 print without a point: 50.0f gives "50".
  if (value == std::trunc(value) && std::fabs(value) < 1e9f) {
    std::snprintf(buffer, sizeof buffer, "%.0f", double(value));
    return buffer;
  }
  // Tries 1 to 9 significant digits and keeps the first that reads back exactly. For 0.1f, one
  // digit gives "0.1".
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, double(value));
    if (std::strtof(buffer, nullptr) == value) break;
  }
  return buffer;
}
