/*
 * Builds paths under the user's configuration folder and a fixed maker folder, and creates the
 * folders along them. news_store_posix_path picks the base from XDG_CONFIG_HOME or HOME, checks
 * every component, sizes a single allocation and joins the parts. news_store_posix_make_folders
 * builds that same path and walks it, creating each prefix in turn.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "news_store_core.h"
#include "news_store_posix.h"

namespace {

constexpr char maker_folder[] = "/Quenvar";

// The XDG base directory rule: XDG_CONFIG_HOME when set to an absolute path,
// else "$HOME/.config". Relative values are to be ignored.
bool base_folder(const char **first, const char **second) {
  const char *config = getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') {
    *first = config;
    *second = "";
    return true;
  }
  const char *home = getenv("HOME");
  if (!home || home[0] != '/') return false;
  *first = home;
  *second = "/.config";
  return true;
}

}  // namespace

char *news_store_posix_path(const char *const *components, size_t count, bool leave_out_last) {
  const char *first, *second;
  if (!base_folder(&first, &second)) return nullptr;
  // With leave_out_last the last component is still checked for safety but not appended, which
  // gives the folder that will hold the file; a count of 0 stays 0.
  size_t used = leave_out_last && count > 0 ? count - 1 : count;
  size_t total = strlen(first) + strlen(second) + strlen(maker_folder);
  for (size_t i = 0; i < count; ++i) {
    if (!news_store_component_is_safe(components[i])) return nullptr;
    if (i < used) total += 1 + strlen(components[i]);
  }
  char *path = static_cast<char *>(malloc(total + 1));
  if (!path) return nullptr;
  char *at = stpcpy(stpcpy(stpcpy(path, first), second), maker_folder);
  for (size_t i = 0; i < used; ++i) at = stpcpy(stpcpy(at, "/"), components[i]);
  return path;
}

int news_store_posix_make_folders(const char *const *components, size_t count, bool leave_out_last) {
  char *path = news_store_posix_path(components, count, leave_out_last);
  if (!path) return -1;
  int result = 0;
  // Starting past the leading '/' keeps the first mkdir from getting an empty text. Each '/' is
  // cut to 0 for a moment, so path names one prefix at a time, and the loop stops at the first
  // failure.
  for (char *at = path + 1;; ++at) {
    if (*at != '/' && *at) continue;
    char separator = *at;
    *at = 0;
    // Runs of separators give the same folder again, which exists by then.
    if (mkdir(path, 0777) != 0 && errno != EEXIST) result = -1;
    *at = separator;
    if (result != 0 || !separator) break;
  }
  free(path);
  return result;
}
