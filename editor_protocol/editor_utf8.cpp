#include "editor_utf8.h"

size_t editor_utf8_length(const char *text) {
  const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
  size_t at = 0;
  while (s[at]) {
    const unsigned char lead = s[at];
    size_t length;
    // The second byte's range narrows where an overlong form, a surrogate or
    // a value past U+10FFFF would begin.
    unsigned char low = 0x80, high = 0xbf;
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      if (lead == 0xe0) low = 0xa0;
      if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      if (lead == 0xf0) low = 0x90;
      if (lead == 0xf4) high = 0x8f;
    } else {
      return at;
    }
    for (size_t i = 1; i < length; ++i) {
      const unsigned char c = s[at + i];  // the terminator fails the check, so nothing past it is read
      if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xbf)) return at;
    }
    at += length;
  }
  return at;
}
