// The program "skarrow-editor": the page in a WebKitGTK view, its
// window reparented into the host's X11 window and sized with it, page
// messages to the module over the socket on descriptor 3 and the module's
// value messages to the page. The page's news texts it answers itself, through
// the news store.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "editor_frame.h"

struct skarrow_editor {
  GtkWidget *window;  // toplevel for GTK, a child of the parent in X11
  WebKitWebView *view;
  unsigned long parent;  // the host's X11 window
  int fd;                // the socket to the module
  editor_frame_reader reader;
  int exit_code;
};

// [editor thread] The page and its bridge: window.chrome.webview with
// postMessage and "message" events, as the page knows it from Windows.
WebKitWebView *skarrow_editor_page_create(skarrow_editor *editor);

// [editor thread] Starts loading the page (an absolute path); false when it
// cannot be named as a URI.
bool skarrow_editor_page_load(skarrow_editor *editor, const char *page_path);

// [editor thread] A message to the page as a "message" event's data; text
// that is not valid UTF-8 is not sent.
void skarrow_editor_page_post(skarrow_editor *editor, const char *message);

// [editor thread] Reparents the realized window into the parent and follows
// the parent's size; the program quits when the parent goes. false on failure.
bool skarrow_editor_embed(skarrow_editor *editor);

// [editor thread] Sends one message to the module; quits when the socket is gone.
void skarrow_editor_send(skarrow_editor *editor, const char *message);

// [editor thread] Leaves the main loop with the given exit code.
void skarrow_editor_quit(skarrow_editor *editor, int code);
