#include "standin_line.h"

#include <windows.h>

#include <cstdio>

namespace {

void append_unit(std::string &line, unsigned unit) {
  if (unit == '"' || unit == '\\') {
    line += '\\';
    line += static_cast<char>(unit);
  } else if (unit >= 0x20 && unit < 0x7f) {
    line += static_cast<char>(unit);
  } else {
    char escape[8];
    snprintf(escape, sizeof escape, "\\u%04x", unit & 0xffff);
    line += escape;
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One JSON string starting at line[at] (its opening quote); at ends past it.
bool read_string(const std::string &line, size_t &at, std::wstring &out) {
  if (at >= line.size() || line[at] != '"') return false;
  for (++at; at < line.size(); ++at) {
    char c = line[at];
    if (c == '"') {
      ++at;
      return true;
    }
    // Raw control bytes and non-ASCII bytes are refused because the writer never puts them inside
    // a string.
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) return false;
    if (c != '\\') {
      out += static_cast<wchar_t>(c);
      continue;
    }
    if (++at >= line.size()) return false;
    switch (line[at]) {
      case '"': out += L'"'; break;
      case '\\': out += L'\\'; break;
      case '/': out += L'/'; break;
      case 'b': out += L'\b'; break;
      case 'f': out += L'\f'; break;
      case 'n': out += L'\n'; break;
      case 'r': out += L'\r'; break;
      case 't': out += L'\t'; break;
      case 'u': {
        unsigned unit = 0;
        for (int i = 0; i < 4; ++i) {
          int digit = ++at < line.size() ? hex_digit(line[at]) : -1;
          if (digit < 0) return false;
          unit = unit * 16 + static_cast<unsigned>(digit);
        }
        out += static_cast<wchar_t>(unit);
        break;
      }
      default: return false;
    }
  }
  return false;
}

}  // namespace

void standin_line_append(std::string &line, const wchar_t *text, size_t chars) {
  line += '"';
  for (size_t i = 0; i < chars; ++i) append_unit(line, static_cast<unsigned>(text[i]));
  line += '"';
}

void standin_line_append_utf8(std::string &line, const std::string &text) {
  int chars = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // When the text is empty or the conversion fails, chars is 0 and an empty JSON string is
  // written.
  std::wstring wide(static_cast<size_t>(chars > 0 ? chars : 0), L'\0');
  if (chars > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), chars);
  standin_line_append(line, wide.data(), wide.size());
}

std::string standin_line_of(const std::vector<std::string> &items) {
  std::string line = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) line += ',';
    standin_line_append_utf8(line, items[i]);
  }
  return line + "]\n";
}

bool standin_line_read(const std::string &line, std::vector<std::wstring> &items) {
  items.clear();
  size_t at = 0;
  if (line.empty() || line[at++] != '[') return false;
  // "[]" is accepted as an empty list only when nothing follows the closing bracket.
  if (at < line.size() && line[at] == ']') return at + 1 == line.size();
  for (;;) {
    // The new item stays in items even if reading it fails, so callers must check the result and
    // not the size.
    items.emplace_back();
    if (!read_string(line, at, items.back())) return false;
    if (at >= line.size()) return false;
    // Any byte after the closing bracket rejects the line, so ["a"]x fails.
    if (line[at] == ']') return at + 1 == line.size();
    if (line[at++] != ',') return false;
  }
}

std::string standin_line_utf8(const std::wstring &text) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                  nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes, nullptr,
                        nullptr);
  return out;
}
