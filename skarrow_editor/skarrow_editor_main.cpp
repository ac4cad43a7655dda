// skarrow-editor PARENT WIDTHxHEIGHT PAGE: shows PAGE embedded in the X11
// window PARENT (hexadecimal id), talking to the module over descriptor 3.
// Leaves when the socket closes, the parent goes or the display is lost.
// Exit codes: 0 closed normally, 1 cannot start (arguments, display,
// window, page), 2 the module's socket failed or sent a line no message makes.
#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <gdk/gdkx.h>

#include "skarrow_editor.h"

namespace {

constexpr int module_fd = 3;

gboolean on_socket(gint fd, GIOCondition, gpointer data) {
  skarrow_editor *editor = static_cast<skarrow_editor *>(data);
  char buffer[4096];
  ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
  if (n <= 0) {
    skarrow_editor_quit(editor, n == 0 ? 0 : 2);
    return G_SOURCE_REMOVE;
  }
  // A line longer than any message: the module's side is broken.
  if (!editor_frame_feed(editor->reader, buffer, size_t(n),
                         [&](const char *message) { skarrow_editor_page_post(editor, message); })) {
    skarrow_editor_quit(editor, 2);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

void skarrow_editor_quit(skarrow_editor *editor, int code) {
  if (editor->exit_code < 0) editor->exit_code = code;
  gtk_main_quit();
}

void skarrow_editor_send(skarrow_editor *editor, const char *message) {
  if (editor->fd < 0 || editor_frame_send(editor->fd, message)) return;
  close(editor->fd);
  editor->fd = -1;
  skarrow_editor_quit(editor, 2);
}

int main(int argc, char **argv) {
  if (argc != 4) return 1;
  skarrow_editor editor{};
  editor.fd = module_fd;
  editor.exit_code = -1;
  char *end = nullptr;
  editor.parent = strtoul(argv[1], &end, 16);
  int width = 0, height = 0;
  if (!editor.parent || *end || sscanf(argv[2], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
    return 1;
  // Embedding is an X11 matter, whatever the session offers otherwise.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) return 1;

  editor.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(editor.window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(editor.window), width, height);
  gtk_window_set_title(GTK_WINDOW(editor.window), "skarrow-editor");
  // Hosts that size their socket from the embedded window's size hints
  // (suil's X11 wrappers) read the editor's size as the base and any size
  // down to a quarter of it as allowed; the page scales to whatever it gets.
  GdkGeometry geometry = {};
  geometry.base_width = width;
  geometry.base_height = height;
  geometry.min_width = width / 4;
  geometry.min_height = height / 4;
  gtk_window_set_geometry_hints(GTK_WINDOW(editor.window), nullptr, &geometry,
                                GdkWindowHints(GDK_HINT_BASE_SIZE | GDK_HINT_MIN_SIZE));
  editor.view = skarrow_editor_page_create(&editor);
  gtk_container_add(GTK_CONTAINER(editor.window), GTK_WIDGET(editor.view));
  if (!skarrow_editor_embed(&editor)) return 1;
  // The window exists inside the parent: the module may hand it to the editor.
  char window[32];
  snprintf(window, sizeof window, "w %lx", GDK_WINDOW_XID(gtk_widget_get_window(editor.window)));
  skarrow_editor_send(&editor, window);
  if (editor.fd < 0 || !skarrow_editor_page_load(&editor, argv[3])) return editor.fd < 0 ? 2 : 1;
  g_unix_fd_add(module_fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_socket, &editor);
  gtk_main();
  // Leaving at once: the browser's own processes end with their connection.
  return editor.exit_code < 0 ? 0 : editor.exit_code;
}
