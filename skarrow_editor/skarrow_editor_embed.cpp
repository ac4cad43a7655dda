/*
 * Puts the editor's GTK window inside the host's X11 window and keeps it following that window.
 * skarrow_editor_embed subscribes to the parent's structure events, installs a filter over all GDK
 * windows, then realizes and reparents its own window. on_x_event resizes to each new positive
 * parent size and quits with code 0 when the parent is destroyed.
 */
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include "skarrow_editor.h"

namespace {

// The parent's structure events: its size is ours, its end is ours too.
GdkFilterReturn on_x_event(GdkXEvent *native, GdkEvent *, gpointer data) {
  skarrow_editor *editor = static_cast<skarrow_editor *>(data);
  const XEvent *event = static_cast<const XEvent *>(native);
  if (event->xany.window != Window(editor->parent)) return GDK_FILTER_CONTINUE;
  if (event->type == ConfigureNotify && event->xconfigure.width > 0 && event->xconfigure.height > 0)
    gtk_window_resize(GTK_WINDOW(editor->window), event->xconfigure.width, event->xconfigure.height);
  else if (event->type == DestroyNotify)
    skarrow_editor_quit(editor, 0);
  return GDK_FILTER_CONTINUE;
}

}  // namespace

bool skarrow_editor_embed(skarrow_editor *editor) {
  GdkDisplay *display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) return false;
  Display *x = GDK_DISPLAY_XDISPLAY(display);
  Window parent = Window(editor->parent);
  gdk_x11_display_error_trap_push(display);
  XWindowAttributes attributes;
  bool exists = XGetWindowAttributes(x, parent, &attributes) != 0;
  // Adds StructureNotifyMask to this client's existing mask on the parent, so ConfigureNotify and
  // DestroyNotify arrive. The calls run inside an error trap because the parent is another
  // client's window.
  if (exists) XSelectInput(x, parent, attributes.your_event_mask | StructureNotifyMask);
  if (gdk_x11_display_error_trap_pop(display) != 0 || !exists) return false;
  gdk_window_add_filter(nullptr, on_x_event, editor);

  gtk_widget_realize(editor->window);
  Window own = GDK_WINDOW_XID(gtk_widget_get_window(editor->window));
  gdk_x11_display_error_trap_push(display);
  XReparentWindow(x, own, parent, 0, 0);
  XSync(x, False);
  if (gdk_x11_display_error_trap_pop(display) != 0) return false;
  gtk_widget_show_all(editor->window);
  gdk_display_sync(display);
  return true;
}
