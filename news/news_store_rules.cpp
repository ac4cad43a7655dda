/*
 * Holds rules shared by the sync and path code: how a sync body splits into token and data, when a
 * token lets data replace a file, which path components are allowed, and how a conflict reply
 * carries the stored content.
 */
#include <cstdlib>
#include <cstring>

#include "editor_utf8.h"
#include "news_store_core.h"
#include "news_store_reply.h"

bool news_store_split_body(const char *body, const char **token, const char **data) {
  // "-" followed by one separator byte means no token; for example "- abc" gives data "abc". A
  // lone "-" is refused, and the byte after '-' is skipped whatever it is.
  if (body[0] == '-') {
    if (!body[1]) return false;
    *token = nullptr;
    *data = body + 2;
    return true;
  }
  // Otherwise the first news_store_token_size bytes are the token and one separator byte follows.
  // strnlen caps the scan, so a short body fails without reading past its end.
  if (strnlen(body, news_store_token_size + 1) < news_store_token_size + 1) return false;
  *token = body;
  *data = body + news_store_token_size + 1;
  return true;
}

bool news_store_token_applies(int64_t size, const char *token, const char *stored, size_t got) {
  if (size == 0) return true;
  return token && got == news_store_token_size && memcmp(stored, token, news_store_token_size) == 0;
}

bool news_store_component_is_safe(const char *component) {
  bool only_dots_and_spaces = true;
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(component); *c; ++c) {
    if (*c < 0x20 || *c == 0x7f || *c == '\\' || *c == '/' || *c == ':') return false;
    if (*c != '.' && *c != ' ') only_dots_and_spaces = false;
  }
  return !only_dots_and_spaces;
}

size_t news_store_sync_components(const char *id, const char *file_name, const char *(&components)[2]) {
  size_t count = 0;
  if (id) components[count++] = id;
  components[count++] = file_name;
  return count;
}

void news_store_reply_conflict(const news_store_replier *to, const char *conflict_word, const char *current) {
  const size_t length = editor_utf8_length(current);
  // What follows the readable part is one replacement character: the page
  // sees damage (never an empty file), and the stored token only when its
  // eight bytes were whole.
  const char *rest = current[length] ? "\xef\xbf\xbd" : "";
  char *readable = static_cast<char *>(malloc(length + 1));
  if (!readable) return;
  memcpy(readable, current, length);
  readable[length] = 0;
  const char *reply[] = {"nuvixV1 ", conflict_word, " ", readable, rest};
  news_store_reply(to, reply, 5);
  free(readable);
}
