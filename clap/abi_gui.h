// Our declarations of CLAP 1.2's gui extension (the plug-in's side; the
// module never asks the host's).
#pragma once

#include "abi_base.h"

inline constexpr char clap_ext_gui[] = "clap.gui";
inline constexpr char clap_window_api_win32[] = "win32";  // physical pixels; embed by re-parenting
inline constexpr char clap_window_api_x11[] = "x11";      // physical pixels; embed by XEmbed

struct clap_window {
  const char *api;  // clap_window_api_*
  union {
    void *win32;        // HWND
    unsigned long x11;  // X11 Window
    void *ptr;
  };
};
static_assert(sizeof(clap_window) == 16 && offsetof(clap_window, win32) == 8);

struct clap_gui_resize_hints {
  bool can_resize_horizontally;
  bool can_resize_vertically;
  bool preserve_aspect_ratio;
  uint32_t aspect_ratio_width;
  uint32_t aspect_ratio_height;
};
static_assert(sizeof(clap_gui_resize_hints) == 12 &&
              offsetof(clap_gui_resize_hints, aspect_ratio_width) == 4);

struct clap_plugin_gui {
  // [main-thread]
  bool (*is_api_supported)(const clap_plugin *plugin, const char *api, bool is_floating);
  // [main-thread]
  bool (*get_preferred_api)(const clap_plugin *plugin, const char **api, bool *is_floating);
  // [main-thread] Embedded (set_parent follows) unless is_floating.
  bool (*create)(const clap_plugin *plugin, const char *api, bool is_floating);
  // [main-thread] After a successful create.
  void (*destroy)(const clap_plugin *plugin);
  // [main-thread] false: the plug-in works out its own scale.
  bool (*set_scale)(const clap_plugin *plugin, double scale);
  // [main-thread]
  bool (*get_size)(const clap_plugin *plugin, uint32_t *width, uint32_t *height);
  // [main-thread & !floating]
  bool (*can_resize)(const clap_plugin *plugin);
  // [main-thread & !floating]
  bool (*get_resize_hints)(const clap_plugin *plugin, clap_gui_resize_hints *hints);
  // [main-thread & !floating] The nearest size the plug-in takes.
  bool (*adjust_size)(const clap_plugin *plugin, uint32_t *width, uint32_t *height);
  // [main-thread & !floating]
  bool (*set_size)(const clap_plugin *plugin, uint32_t width, uint32_t height);
  // [main-thread & !floating]
  bool (*set_parent)(const clap_plugin *plugin, const clap_window *window);
  // [main-thread & floating]
  bool (*set_transient)(const clap_plugin *plugin, const clap_window *window);
  // [main-thread & floating]
  void (*suggest_title)(const clap_plugin *plugin, const char *title);
  // [main-thread]
  bool (*show)(const clap_plugin *plugin);
  // [main-thread]
  bool (*hide)(const clap_plugin *plugin);
};
static_assert(sizeof(clap_plugin_gui) == 120 && offsetof(clap_plugin_gui, set_parent) == 80 &&
              offsetof(clap_plugin_gui, hide) == 112);
