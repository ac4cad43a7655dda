// Whole-file locks held by the test itself: every operation waits for them,
// and a waiting writer has not touched the old content.
#include <windows.h>

#include <string>
#include <vector>

#include "news_store_windows.h"
#include "news_test_fixture.h"

namespace {

struct held_lock {
  HANDLE file = INVALID_HANDLE_VALUE;
  OVERLAPPED at = {};

  explicit held_lock(const std::wstring &path) {
    file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE &&
        !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at)) {
      CloseHandle(file);
      file = INVALID_HANDLE_VALUE;
    }
  }
  // Through the locking handle: the lock does not keep its holder out.
  std::string content() const {
    std::string text(1 << 16, '\0');
    DWORD got = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    if (!ReadFile(file, text.data(), DWORD(text.size()), &got, nullptr)) return "(read failed)";
    text.resize(got);
    return text;
  }
  void release() {
    if (file == INVALID_HANDLE_VALUE) return;
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &at);
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
  ~held_lock() { release(); }
};

struct message_thread {
  const char *text;
  HANDLE thread;
  explicit message_thread(const char *t) : text(t) {
    thread = CreateThread(
        nullptr, 0,
        [](void *p) -> DWORD {
          news_store_handle_message(static_cast<message_thread *>(p)->text, news_test_record,
                                    news_test_host());
          return 0;
        },
        this, 0, nullptr);
  }
  bool finished() const { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }
  void join() const {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
};

struct lock_case {
  const char *name;
  const char *file;  // under the maker folder
  const char *text;
  std::string after;  // on disk once the lock is gone
  std::vector<std::string> replies;
};

void PrintTo(const lock_case &c, std::ostream *out) { *out << c.name; }

const lock_case lock_cases[] = {
    {"unconditional_write", "nuvix-news", "nuvixV1 syncNewsForce BBBBBBBB new", "BBBBBBBB new", {}},
    {"system_write", "nuvix-system", "nuvixV1 newSid new", "new", {}},
    {"latest_write", "u1\\latest", "nuvixV1 syncLatestForce u1 new", "new", {}},
    {"conditional_update", "nuvix-news", "nuvixV1 syncNews AAAAAAAA BBBBBBBB new", "BBBBBBBB new", {}},
    {"conflict",
     "u1\\latest",
     "nuvixV1 syncLatest u1 ZZZZZZZZ new",
     "AAAAAAAA old\r\ncontent",
     {"nuvixV1 syncLatestConflict AAAAAAAA old\ncontent"}},
    {"read",
     "nuvix-news",
     "nuvixV1 getNews ",
     "AAAAAAAA old\r\ncontent",
     {"nuvixV1 getNews AAAAAAAA old\ncontent"}},
};

class lock_table : public news_store_fixture, public ::testing::WithParamInterface<lock_case> {};

TEST_P(lock_table, waits_for_the_holder_and_leaves_old_content_whole) {
  const lock_case &c = GetParam();
  put(c.file, "AAAAAAAA old\r\ncontent");
  held_lock lock(file(c.file));
  ASSERT_NE(lock.file, INVALID_HANDLE_VALUE);
  message_thread worker(c.text);
  // Time for the worker to open the file and reach its lock request; the
  // checks below hold however far it got.
  Sleep(200);
  EXPECT_FALSE(worker.finished());
  EXPECT_EQ(lock.content(), "AAAAAAAA old\r\ncontent");
  EXPECT_EQ(news_test_sent(), std::vector<std::string>{});
  lock.release();
  worker.join();
  EXPECT_EQ(disk(c.file), c.after);
  EXPECT_EQ(news_test_sent(), c.replies);
}

INSTANTIATE_TEST_SUITE_P(news, lock_table, ::testing::ValuesIn(lock_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
