/*
 * Joins reply pieces into one allocation and sends it only when all of it is strict UTF-8.
 */
#include "news_store_reply.h"

#include <cstdlib>
#include <cstring>

#include "editor_utf8.h"

char *news_store_reply_text(const char *const *pieces, size_t count) {
  size_t total = 1;
  for (size_t i = 0; i < count; ++i) total += strlen(pieces[i]);
  char *text = static_cast<char *>(malloc(total));
  if (!text) return nullptr;
  char *at = text;
  for (size_t i = 0; i < count; ++i) {
    size_t n = strlen(pieces[i]);
    memcpy(at, pieces[i], n);
    at += n;
  }
  *at = 0;
  // When the readable part ends before the terminator, the text holds bytes that are not strict
  // UTF-8, and the whole reply is dropped.
  if (text[editor_utf8_length(text)]) {
    free(text);
    return nullptr;
  }
  return text;
}

bool news_store_reply(const news_store_replier *to, const char *const *pieces, size_t count) {
  char *text = news_store_reply_text(pieces, count);
  if (!text) return false;
  to->send_text(to->context, text);
  free(text);
  return true;
}
