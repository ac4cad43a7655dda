/*
 * Converts text between UTF-8 and UTF-16 into malloc'd strings the caller frees, returning null
 * instead of substituting characters when the input has any invalid sequence.
 */
#include "editor_text.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>

wchar_t *editor_text_to_utf16(const wchar_t *prefix, const char *text, const wchar_t *suffix) {
  if (!text) return nullptr;
  // Counts the terminator; 0 for invalid UTF-8.
  int chars = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (chars <= 0) return nullptr;
  size_t prefix_chars = wcslen(prefix), suffix_chars = wcslen(suffix);
  // chars includes the text's terminator, which the suffix reuses. Example: prefix "m " (2), text
  // "hi" (chars 3), suffix "" (0) gives total 5: 'm', ' ', 'h', 'i', NUL.
  size_t total = prefix_chars + static_cast<size_t>(chars) + suffix_chars;
  auto *out = static_cast<wchar_t *>(malloc(total * sizeof(wchar_t)));
  if (!out) return nullptr;
  wmemcpy(out, prefix, prefix_chars);
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out + prefix_chars, chars) != chars) {
    free(out);
    return nullptr;
  }
  // Overwrites the text's terminator with the suffix and copies the suffix's own NUL, filling
  // exactly total characters.
  wmemcpy(out + prefix_chars + chars - 1, suffix, suffix_chars + 1);
  return out;
}

char *editor_text_to_utf8(const wchar_t *text) {
  // Counts the terminator; 0 for invalid UTF-16.
  int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return nullptr;
  auto *out = static_cast<char *>(malloc(static_cast<size_t>(bytes)));
  // When malloc fails, out is null and is returned as such.
  if (out &&
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out, bytes, nullptr, nullptr) != bytes) {
    free(out);
    return nullptr;
  }
  return out;
}
