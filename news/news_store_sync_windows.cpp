#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "news_store_windows.h"
#include "news_store_lock_windows.h"

namespace {

enum class sync_outcome { failed, applied, conflict };

// Under the lock: decides and, when the rule allows, replaces the content.
sync_outcome sync_locked(FILE *file, const char *token, const char *data) {
  if (_fseeki64(file, 0, SEEK_END) != 0) return sync_outcome::failed;
  int64_t size = _ftelli64(file);
  if (size < 0 || _fseeki64(file, 0, SEEK_SET) != 0) return sync_outcome::failed;
  // Compared as the page wrote it: text mode turns CR LF back into LF.
  char stored[news_store_token_size];
  size_t got = size > 0 ? fread(stored, 1, news_store_token_size, file) : 0;
  if (!news_store_token_applies(size, token, stored, got)) return sync_outcome::conflict;
  news_store_replace(file, data);
  return sync_outcome::applied;
}

}  // namespace

void news_store_sync(const news_store_replier *to, const char *id, const char *file_name, const char *body,
                     const char *conflict_word) {
  const char *token;  // null: only an empty file takes the data
  const char *data;
  if (!news_store_split_body(body, &token, &data)) return;

  const char *components[2];
  const size_t count = news_store_sync_components(id, file_name, components);
  if (news_store_make_folders(components, count, true) != 0) return;
  wchar_t *path = news_store_path(components, count, false);
  if (!path) return;
  FILE *file = _wfopen(path, L"a+t");
  free(path);
  if (!file) return;
  if (news_store_lock(file) != 0) {
    fclose(file);
    return;
  }
  sync_outcome outcome = sync_locked(file, token, data);
  char *current = outcome == sync_outcome::conflict ? news_store_read_all(file) : nullptr;
  news_store_unlock(file);
  fclose(file);
  if (current) {
    news_store_reply_conflict(to, conflict_word, current);
    free(current);
  }
}
