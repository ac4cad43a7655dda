// The Linux news store over a temporary $XDG_CONFIG_HOME, on any bytes:
// either arbitrary contents in its three files followed by the page's news
// messages, or arbitrary news messages. Every reply is one the page can
// receive (strict UTF-8), an init is all or nothing, and no file outside
// "$XDG_CONFIG_HOME/Quenvar" is ever made.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor_utf8.h"
#include "fuzz_check.h"
#include "news_store_core.h"

namespace {

std::string root;    // the fuzzer's own folder
std::string config;  // $XDG_CONFIG_HOME, inside it
std::string store;   // the store's folder
std::vector<std::string> replies;

int remove_entry(const char *path, const struct stat *, int, FTW *) { return remove(path); }

void remove_tree(const std::string &path) { nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

// The names in a folder, "." and ".." left out.
std::vector<std::string> entries(const std::string &folder) {
  std::vector<std::string> names;
  if (DIR *d = opendir(folder.c_str())) {
    while (dirent *e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    closedir(d);
  }
  return names;
}

void put_file(const std::string &path, const std::string &content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(write(fd, content.data(), content.size()) == ssize_t(content.size()));
  close(fd);
}

bool starts_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// What the page may be told, checked after every message.
void check_replies(const std::string &message) {
  for (const std::string &r : replies) FUZZ_CHECK(editor_utf8_length(r.c_str()) == r.size());
  if (starts_with(message, "nuvixV1 init ")) {
    // Nothing, or the present files' replies in order and initDone last.
    if (!replies.empty()) {
      FUZZ_CHECK(replies.back() == "nuvixV1 initDone ");
      const char *order[] = {"nuvixV1 initSid ", "nuvixV1 initNews ", "nuvixV1 initLatest ",
                             "nuvixV1 initDone "};
      size_t next = 0;
      for (const std::string &r : replies) {
        while (next < 4 && !starts_with(r, order[next])) ++next;
        FUZZ_CHECK(next < 4);
        ++next;
      }
    }
  } else if (starts_with(message, "nuvixV1 getNews ")) {
    FUZZ_CHECK(replies.size() <= 1);
    if (!replies.empty()) FUZZ_CHECK(starts_with(replies[0], "nuvixV1 getNews "));
  } else if (starts_with(message, "nuvixV1 syncNews ")) {
    FUZZ_CHECK(replies.size() <= 1);
    if (!replies.empty()) FUZZ_CHECK(starts_with(replies[0], "nuvixV1 syncNewsConflict "));
  } else if (starts_with(message, "nuvixV1 syncLatest ")) {
    FUZZ_CHECK(replies.size() <= 1);
    if (!replies.empty()) FUZZ_CHECK(starts_with(replies[0], "nuvixV1 syncLatestConflict "));
  } else {
    FUZZ_CHECK(replies.empty());
  }
}

// The store's replies, recorded instead of reaching a page.
void record_reply(void *, const char *text) { replies.emplace_back(text); }

void handle(const std::string &message) {
  replies.clear();
  news_store_handle_message(message.c_str(), record_reply, nullptr);
  check_replies(message.c_str());
}

// The page's own messages, with ids and tokens from the input.
std::vector<std::string> page_messages(FuzzedDataProvider &in) {
  const std::string id = in.ConsumeBool() ? "u1" : in.ConsumeRandomLengthString(16);
  const std::string token = in.ConsumeBytesAsString(8);
  const std::string data = in.ConsumeRandomLengthString(64);
  return {"nuvixV1 init " + id,
          "nuvixV1 getNews ",
          "nuvixV1 syncNews " + token + " " + data,
          "nuvixV1 syncNews - " + data,
          "nuvixV1 syncLatest " + id + " " + token + " " + data,
          "nuvixV1 init " + id,
          "nuvixV1 syncNewsForce " + data,
          "nuvixV1 syncLatestForce " + id + " " + data,
          "nuvixV1 newSid " + data,
          "nuvixV1 init " + id};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  const char *tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/skarrow-fuzz-news-XXXXXX";
  FUZZ_CHECK(mkdtemp(pattern.data()));
  root = pattern;
  config = root + "/config";
  store = config + "/Quenvar";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("HOME", (root + "/home").c_str(), 1);  // never used while XDG_CONFIG_HOME is set
  atexit([] { remove_tree(root); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  remove_tree(config);
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    // Arbitrary contents, then what the page says.
    FUZZ_CHECK(mkdir(config.c_str(), 0700) == 0 && mkdir(store.c_str(), 0700) == 0 &&
               mkdir((store + "/u1").c_str(), 0700) == 0);
    const std::string news = in.ConsumeRandomLengthString(256);
    put_file(store + "/nuvix-news", news);
    put_file(store + "/nuvix-system", in.ConsumeRandomLengthString(64));
    put_file(store + "/u1/latest", in.ConsumeRandomLengthString(64));
    const std::vector<std::string> messages = page_messages(in);
    for (size_t i = 0; i < messages.size(); ++i) {
      handle(messages[i]);
      if (i == 2) {
        // The first update of the news file: a conflict is always answered,
        // whatever the file holds.
        const std::string body = messages[i].c_str() + strlen("nuvixV1 syncNews ");
        bool conflict;
        if (body[0] == '-')
          conflict = body.size() >= 2 && !news.empty();
        else
          conflict =
              body.size() >= 9 && !news.empty() && (news.size() < 8 || news.compare(0, 8, body, 0, 8) != 0);
        FUZZ_CHECK(replies.size() == (conflict ? 1u : 0u));
      }
    }
  } else {
    // Arbitrary messages, each after "nuvixV1 " or as it comes.
    while (in.remaining_bytes() > 0) {
      std::string message = in.ConsumeRandomLengthString(512);
      if (in.ConsumeBool()) message = "nuvixV1 " + message;
      handle(message);
    }
  }
  // Nothing beside the store's folder: no name ever led out of it.
  for (const std::string &name : entries(root)) FUZZ_CHECK(name == "config");
  for (const std::string &name : entries(config)) FUZZ_CHECK(name == "Quenvar");
  return 0;
}
