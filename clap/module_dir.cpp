/*
 * Copies a path's folder part into a new malloc'd string that the caller frees; the module folder
 * starts null.
 */
#include "module_dir.h"

#include <cstdlib>
#include <cstring>

char *clap_module_dir = nullptr;

char *clap_folder_of(const char *path) {
  const char *last = std::strrchr(path, '/');
#if defined(_WIN32)
  const char *back = std::strrchr(path, '\\');
  if (back && (!last || back > last)) last = back;
#endif
  if (!last) return nullptr;
  // For example, "/a/b.so" gives "/a".
  const size_t length = size_t(last - path);
  char *dir = static_cast<char *>(std::malloc(length + 1));
  if (!dir) return nullptr;
  std::memcpy(dir, path, length);
  dir[length] = 0;
  return dir;
}
