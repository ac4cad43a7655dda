#include <cstdlib>
#include <cstring>

#include "news_store_core.h"
#include "news_store_reply.h"

namespace {

// The rest of text after prefix, or null when text does not begin with it.
const char *after(const char *text, const char *prefix) {
  size_t n = strlen(prefix);
  return strncmp(text, prefix, n) == 0 ? text + n : nullptr;
}

// The reply for a file that existed; *text stays null for an absent one.
// false when a present file's reply cannot be sent.
bool reply_if_present(const char *prefix, const char *content, char **text) {
  if (!content) return true;
  const char *reply[] = {prefix, content};
  return (*text = news_store_reply_text(reply, 2)) != nullptr;
}

void init(const news_store_replier *to, const char *id) {
  const char *system[] = {news_store_system_file};
  const char *news[] = {news_store_news_file};
  const char *latest[] = {id, news_store_latest_file};
  char *contents[3] = {};
  char *replies[4] = {};
  const char *done[] = {"nuvixV1 initDone "};
  // All or nothing: a page told only part of the store would take the rest
  // for absent. So every reply is built, and found sendable, before the
  // first goes out.
  if (news_store_read(system, 1, &contents[0]) == 0 && news_store_read(news, 1, &contents[1]) == 0 &&
      news_store_read(latest, 2, &contents[2]) == 0 &&
      reply_if_present("nuvixV1 initSid ", contents[0], &replies[0]) &&
      reply_if_present("nuvixV1 initNews ", contents[1], &replies[1]) &&
      reply_if_present("nuvixV1 initLatest ", contents[2], &replies[2]) &&
      (replies[3] = news_store_reply_text(done, 1))) {
    for (char *reply : replies)
      if (reply) to->send_text(to->context, reply);
  }
  for (char *content : contents) free(content);
  for (char *reply : replies) free(reply);
}

void get_news(const news_store_replier *to) {
  const char *news[] = {news_store_news_file};
  char *content = nullptr;
  if (news_store_read(news, 1, &content) != 0) return;
  const char *reply[] = {"nuvixV1 getNews ", content ? content : ""};
  news_store_reply(to, reply, 2);
  free(content);
}

// "<id> <rest>": the id as a text of its own, or null when there is no space
// after it or no memory.
char *split_id(const char *text, const char **rest) {
  const char *space = strchr(text, ' ');
  if (!space) return nullptr;
  size_t n = size_t(space - text);
  char *id = static_cast<char *>(malloc(n + 1));
  if (!id) return nullptr;
  memcpy(id, text, n);
  id[n] = 0;
  *rest = space + 1;
  return id;
}

}  // namespace

void news_store_handle_message(const char *text, news_store_send_text send_text, void *context) {
  const news_store_replier replier = {send_text, context};
  const news_store_replier *to = &replier;
  if (!text) return;
  const char *rest;
  if ((rest = after(text, "nuvixV1 init "))) {
    init(to, rest);
  } else if (after(text, "nuvixV1 getNews ")) {
    get_news(to);
  } else if ((rest = after(text, "nuvixV1 newSid "))) {
    const char *system[] = {news_store_system_file};
    news_store_write(rest, system, 1);
  } else if ((rest = after(text, "nuvixV1 syncNews "))) {
    news_store_sync(to, nullptr, news_store_news_file, rest, "syncNewsConflict");
  } else if ((rest = after(text, "nuvixV1 syncLatest "))) {
    const char *body;
    if (char *id = split_id(rest, &body)) {
      news_store_sync(to, id, news_store_latest_file, body, "syncLatestConflict");
      free(id);
    }
  } else if ((rest = after(text, "nuvixV1 syncNewsForce "))) {
    const char *news[] = {news_store_news_file};
    news_store_write(rest, news, 1);
  } else if ((rest = after(text, "nuvixV1 syncLatestForce "))) {
    const char *data;
    if (char *id = split_id(rest, &data)) {
      const char *latest[] = {id, news_store_latest_file};
      news_store_write(data, latest, 2);
      free(id);
    }
  }
}
