#include "editor_link.h"

#include "editor_utf8.h"

namespace {

// scheme in lower case, its colon included; letter case in uri is free.
bool has_scheme(const char *uri, const char *scheme) {
  for (; *scheme; ++uri, ++scheme) {
    const char c = *uri >= 'A' && *uri <= 'Z' ? char(*uri - 'A' + 'a') : *uri;
    if (c != *scheme) return false;  // the terminator of a short uri stops here too
  }
  return true;
}

}  // namespace

bool editor_link_may_open(const char *uri) {
  if (!uri) return false;
  if (!has_scheme(uri, "http:") && !has_scheme(uri, "https:") && !has_scheme(uri, "mailto:")) return false;
  if (uri[editor_utf8_length(uri)]) return false;
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(uri); *c; ++c) {
    if (*c <= 0x20 || *c == 0x7f || *c == '"') return false;
    // U+0080 to U+009F: 0xc2 then 0x80 to 0x9f.
    if (*c == 0xc2 && c[1] >= 0x80 && c[1] <= 0x9f) return false;
  }
  return true;
}
