#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "news_store_core.h"
#include "news_store_posix.h"

namespace {

// Open-file-description locks: exclusive between editors in one process as
// well as across processes; length 0 covers the whole file, however it grows.
int set_lock(int fd, short type, int command) {
  struct flock whole = {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  for (;;) {
    if (fcntl(fd, command, &whole) == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

bool write_all(int fd, const char *data, size_t n, off_t at) {
  while (n > 0) {
    ssize_t put = pwrite(fd, data, n, at);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    n -= size_t(put);
    at += put;
  }
  return true;
}

// Opens path (built from the components) with flags; -1 with errno set.
int open_components(const char *const *components, size_t count, int flags) {
  char *path = news_store_posix_path(components, count, false);
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  int fd = open(path, flags | O_CLOEXEC, 0666);
  int open_error = errno;
  free(path);
  errno = open_error;
  return fd;
}

}  // namespace

int news_store_posix_lock(int fd) { return set_lock(fd, F_WRLCK, F_OFD_SETLKW); }

int news_store_posix_lock_for_reading(int fd) { return set_lock(fd, F_RDLCK, F_OFD_SETLKW); }

void news_store_posix_unlock(int fd) { set_lock(fd, F_UNLCK, F_OFD_SETLK); }

char *news_store_posix_read_all(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_size < 0 || uint64_t(info.st_size) >= SIZE_MAX) return nullptr;
  size_t size = size_t(info.st_size);
  char *text = static_cast<char *>(malloc(size + 1));
  if (!text) return nullptr;
  size_t got = 0;
  while (got < size) {
    ssize_t n = pread(fd, text + got, size - got, off_t(got));
    if (n < 0 && errno == EINTR) continue;
    // A partial content must never pass for the whole one.
    if (n < 0) {
      free(text);
      return nullptr;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  text[got] = 0;
  return text;
}

int news_store_posix_replace(int fd, const char *data) {
  if (ftruncate(fd, 0) != 0) return -1;
  return write_all(fd, data, strlen(data), 0) ? 0 : -1;
}

int news_store_read(const char *const *components, size_t count, char **content) {
  *content = nullptr;
  int fd = open_components(components, count, O_RDONLY);
  // An absent file, or a folder of the path absent, is no error.
  if (fd < 0) return errno == ENOENT ? 0 : -1;
  char *text = nullptr;
  if (news_store_posix_lock_for_reading(fd) == 0) {
    text = news_store_posix_read_all(fd);
    news_store_posix_unlock(fd);
  }
  close(fd);
  if (!text) return -1;
  *content = text;
  return 0;
}

void news_store_write(const char *data, const char *const *components, size_t count) {
  if (news_store_posix_make_folders(components, count, true) != 0) return;
  // Opened without truncating: the old content stays whole for readers until
  // this writer holds the lock, and survives a failed lock.
  int fd = open_components(components, count, O_WRONLY | O_CREAT);
  if (fd < 0) return;
  if (news_store_posix_lock(fd) == 0) {
    news_store_posix_replace(fd, data);
    news_store_posix_unlock(fd);
  }
  close(fd);
}

void news_store_sync(const news_store_replier *to, const char *id, const char *file_name, const char *body,
                     const char *conflict_word) {
  const char *token;  // null: only an empty file takes the data
  const char *data;
  if (!news_store_split_body(body, &token, &data)) return;
  const char *components[2];
  const size_t count = news_store_sync_components(id, file_name, components);
  if (news_store_posix_make_folders(components, count, true) != 0) return;
  int fd = open_components(components, count, O_RDWR | O_CREAT);
  if (fd < 0) return;
  if (news_store_posix_lock(fd) != 0) {
    close(fd);
    return;
  }
  char *current = nullptr;
  struct stat info;
  if (fstat(fd, &info) == 0) {
    char stored[news_store_token_size];
    ssize_t got = info.st_size > 0 ? pread(fd, stored, sizeof stored, 0) : 0;
    if (got >= 0 && news_store_token_applies(info.st_size, token, stored, size_t(got)))
      news_store_posix_replace(fd, data);
    else if (got >= 0)
      current = news_store_posix_read_all(fd);
  }
  news_store_posix_unlock(fd);
  close(fd);
  if (current) {
    news_store_reply_conflict(to, conflict_word, current);
    free(current);
  }
}
