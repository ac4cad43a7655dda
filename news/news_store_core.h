// What both platforms' news stores share: the file names, the page's texts
// and their replies, the version-token rule and the id safety rule. Only the
// paths, locks and file access differ (the *_windows and *_posix files).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char news_store_system_file[] = "nuvix-system";
inline constexpr char news_store_news_file[] = "nuvix-news";
inline constexpr char news_store_latest_file[] = "latest";

// Sends one text to the page (which receives "m " and the text); context is
// the caller's, text valid during the call.
using news_store_send_text = void (*)(void *context, const char *text);

// Where the store's replies go.
struct news_store_replier {
  news_store_send_text send_text;
  void *context;
};

// [editor thread] One "nuvixV1 " text from the page (the message handler of
// every editor); replies, if any, through send_text(context, reply).
void news_store_handle_message(const char *text, news_store_send_text send_text, void *context);

// [any thread but audio] Reads a whole file under its lock. 0 with *content a new text to
// free() (possibly empty) when read; 0 with *content null when the file does
// not exist; -1 on any other failure, the path that cannot be built included.
int news_store_read(const char *const *components, size_t count, char **content);

// [any thread but audio] Replaces a file's content with data, creating it and its
// folders. The old content stays intact until the lock is held. Failures are
// silent.
void news_store_write(const char *data, const char *const *components, size_t count);

// [editor thread] Conditional update of file_name (under the folder id, or
// none): body is the page's eight-byte token (or "-" for "only if empty"), one
// separator and the data. Applies when the file is empty or starts with the
// token; otherwise replies "nuvixV1 <conflict_word> <current content>". A body
// too short for its token and separator is ignored.
void news_store_sync(const news_store_replier *to, const char *id, const char *file_name, const char *body,
                     const char *conflict_word);

// The version token: the first eight bytes of a file's content.
inline constexpr size_t news_store_token_size = 8;

// Splits a conditional update's body: *token is null for "-" (only an empty
// file takes the data). false when the body is too short for its token and
// separator; nothing is read past its end.
bool news_store_split_body(const char *body, const char **token, const char **data);

// Whether the update applies to a file of size bytes whose first got bytes
// are stored (got at most the token size): an empty file always takes it,
// otherwise the stored token must equal the page's byte for byte.
bool news_store_token_applies(int64_t size, const char *token, const char *stored, size_t got);

// The path components of a conditional update's file: the id's folder (if
// any) and the file name. Returns their count.
size_t news_store_sync_components(const char *id, const char *file_name, const char *(&components)[2]);

// [editor thread] The conflict reply: "nuvixV1 ", the word, a space and the
// file's current content. A content that stops being UTF-8 (a file cut inside
// a character) is still answered: up to where it stops, then U+FFFD in place
// of the rest, so the page takes the file for damaged and replaces it
// instead of believing its own update applied.
void news_store_reply_conflict(const news_store_replier *to, const char *conflict_word, const char *current);

// A path component names one entry inside its folder: not empty, nothing
// that climbs out of it ("." or "..", or only dots and spaces, which Windows
// trims into such names), starts another path ("\", "/", ":") or holds a
// control character.
bool news_store_component_is_safe(const char *component);
