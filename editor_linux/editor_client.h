// The module's side of a Linux editor: the browser runs in the
// program "skarrow-editor", started for each open editor and embedded into
// the host's X11 window. The module keeps the value store and runs the
// gesture callbacks on the host's UI thread, reading the program's messages
// when the host says its socket is readable or on the UI's idle call. Nothing
// here links any toolkit.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "editor_frame.h"

struct editor_client_callbacks {
  void *context;  // first argument of every callback
  // [main thread] The page began a gesture ("b"), set a value ("s"), ended a
  // gesture ("e"); index below the count, plain value as the page sent it.
  void (*param_begin)(void *context, uint32_t index, float value);
  void (*param_set)(void *context, uint32_t index, float value);
  void (*param_end)(void *context, uint32_t index, float value);
};

struct editor_client {
  pid_t pid;             // the program; 0 once reaped
  int fd;                // our end of the socket pair; -1 once closed
  unsigned long window;  // the program's X11 window, a child of the parent
  editor_client_callbacks callbacks;
  float *values;  // last value sent to or received from the page, per index
  uint64_t count;
  editor_frame_reader reader;
};

// Name of the editor program, beside the module.
inline constexpr char editor_client_program[] = "skarrow-editor";

// [main thread] Starts program (a path) for the page at page_path, embedded in
// the X11 window parent at width by height, and returns once its window is
// there, or null when the program cannot start, has no display or ends first
// (nothing is left behind: no process, no descriptor).
editor_client *editor_client_create(const char *program, const char *page_path, unsigned long parent,
                                    int32_t width, int32_t height, const editor_client_callbacks *callbacks,
                                    uint64_t count);

// [main thread] Ends the program (it leaves when its socket closes) and frees
// everything; waits for the program so no zombie remains.
void editor_client_destroy(editor_client *client);

// [main thread] Stores the value and sends it to the page. An index not below
// the count is dropped. Callable from inside the callbacks.
void editor_client_set_parameter(editor_client *client, uint32_t index, float value);

// [main thread] Handles every message the program has sent so far. false once
// the program has gone (it is reaped then; the values stay).
bool editor_client_poll(editor_client *client);

// [main thread] Whether the program still runs, as far as its socket tells.
bool editor_client_alive(const editor_client *client);
