// The gui extension: embedded only, resizable at the page's aspect, any
// scale accepted (the page lays itself out). Page gestures become the host's
// gesture-begin, value and gesture-end events in process, or in the flush the
// host gives after request_flush; host values move the page.
#include <cstring>

#include "editor.h"
#include "editor_view.h"
#include "engine/parameters.h"
#include "instance.h"

namespace {

// The page's own size and so its aspect, 2:1.
constexpr uint32_t page_width = editor_view_width, page_height = editor_view_height;
// Below this the page's controls no longer fit.
constexpr uint32_t min_width = 400;

clap_instance *from(const clap_plugin *plugin) { return clap_instance_of(plugin); }

void ask_flush(clap_instance *s) {
  if (s->host_params && s->host_params->request_flush) s->host_params->request_flush(s->host);
}

void gesture(void *context, uint32_t index, float value, bool begin, bool end) {
  clap_instance *s = static_cast<clap_instance *>(context);
  if (index >= uint32_t(parameter_count)) return;
  const uint8_t i = uint8_t(index);
  if (begin) {
    if (editor_gestures_held(&s->gestures, i)) return;
    editor_gestures_began(&s->gestures, i);
    page_link_push_gesture(&s->page, {page_gesture_begin, i, 0});
  }
  page_link_push_gesture(&s->page, {page_gesture_value, i, value});
  if (end && editor_gestures_held(&s->gestures, i)) {
    editor_gestures_ended(&s->gestures, i);
    page_link_push_gesture(&s->page, {page_gesture_end, i, 0});
  }
  ask_flush(s);
}

// [main-thread]
bool is_api_supported(const clap_plugin *plugin, const char *api, bool is_floating) {
  return !is_floating && api && std::strcmp(api, clap_editor_api) == 0 && clap_editor_host_can(from(plugin));
}

// [main-thread]
bool get_preferred_api(const clap_plugin *plugin, const char **api, bool *is_floating) {
  if (!api || !is_floating || !clap_editor_host_can(from(plugin))) return false;
  *api = clap_editor_api;
  *is_floating = false;
  return true;
}

// [main-thread] The editor itself opens in set_parent.
bool create(const clap_plugin *plugin, const char *api, bool is_floating) {
  clap_instance *s = from(plugin);
  if (s->gui_created || !is_api_supported(plugin, api, is_floating)) return false;
  s->gui_created = 1;
  s->gui_width = page_width;
  s->gui_height = page_height;
  return true;
}

// [main-thread] Every gesture the page still holds ends before the editor goes.
void destroy(const clap_plugin *plugin) {
  clap_instance *s = from(plugin);
  const bool held = s->gestures.open != 0;
  editor_gestures_end_all(&s->gestures, [s](uint32_t i) {
    page_link_push_gesture(&s->page, {page_gesture_end, uint8_t(i), 0});
  });
  if (held) ask_flush(s);
  if (s->editor) {
    std::atomic_ref<uint8_t>(s->page.editor_open).store(0, std::memory_order_release);
    clap_editor_close(s->editor);
    s->editor = nullptr;
  }
  s->gui_created = 0;
}

// [main-thread]
bool set_scale(const clap_plugin *, double scale) { return scale > 0; }

// [main-thread]
bool get_size(const clap_plugin *plugin, uint32_t *width, uint32_t *height) {
  clap_instance *s = from(plugin);
  if (!s->gui_created || !width || !height) return false;
  *width = s->gui_width;
  *height = s->gui_height;
  return true;
}

// [main-thread & !floating]
bool can_resize(const clap_plugin *) { return true; }

// [main-thread & !floating]
bool get_resize_hints(const clap_plugin *, clap_gui_resize_hints *hints) {
  if (!hints) return false;
  static_assert(page_width % page_height == 0);
  *hints = {true, true, true, page_width / page_height, 1};
  return true;
}

// [main-thread & !floating] The largest size of the page's aspect within
// the one asked, at least the smallest the page takes.
bool adjust_size(const clap_plugin *, uint32_t *width, uint32_t *height) {
  if (!width || !height) return false;
  uint32_t w = *width;
  if (uint64_t(*height) * page_width / page_height < w)
    w = uint32_t(uint64_t(*height) * page_width / page_height);
  if (w < min_width) w = min_width;
  *width = w;
  *height = uint32_t(uint64_t(w) * page_height / page_width);
  return true;
}

// [main-thread & !floating]
bool set_size(const clap_plugin *plugin, uint32_t width, uint32_t height) {
  clap_instance *s = from(plugin);
  if (!s->gui_created || width == 0 || height == 0) return false;
  s->gui_width = width;
  s->gui_height = height;
  if (s->editor) clap_editor_resize(s->editor, width, height);
  return true;
}

// [main-thread & !floating] Opens the editor with the current values.
bool set_parent(const clap_plugin *plugin, const clap_window *window) {
  clap_instance *s = from(plugin);
  if (!s->gui_created || s->editor || !window || !window->api ||
      std::strcmp(window->api, clap_editor_api) != 0)
    return false;
  s->editor = clap_editor_open(s, window, s->gui_width, s->gui_height);
  if (!s->editor) return false;
  std::atomic_ref<uint8_t>(s->page.editor_open).store(1, std::memory_order_release);
  float values[parameter_count];
  values_handover_save(&s->handover, &s->engine, values);
  clap_gui_show_values(s, values);
  return true;
}

// Floating windows are not offered.
bool set_transient(const clap_plugin *, const clap_window *) { return false; }
void suggest_title(const clap_plugin *, const char *) {}

// [main-thread] The embedded editor shows with its parent.
bool show(const clap_plugin *plugin) { return from(plugin)->editor != nullptr; }
bool hide(const clap_plugin *plugin) { return from(plugin)->editor != nullptr; }

}  // namespace

void clap_gui_param_begin(void *context, uint32_t index, float value) {
  gesture(context, index, value, true, false);
}
void clap_gui_param_set(void *context, uint32_t index, float value) {
  gesture(context, index, value, false, false);
}
void clap_gui_param_end(void *context, uint32_t index, float value) {
  gesture(context, index, value, false, true);
}

void clap_gui_show_values(clap_instance *s, const float values[]) {
  if (!s->editor) return;
  for (int i = 0; i < parameter_count; ++i) clap_editor_send(s->editor, i, values[i]);
}

void clap_gui_show_host_values(clap_instance *s) {
  float values[parameter_count];
  const uint32_t changed = page_link_take_host_values(&s->page, values);
  if (!s->editor) return;
  for (int i = 0; i < parameter_count; ++i)
    if (changed & (1u << i)) clap_editor_send(s->editor, i, values[i]);
}

const clap_plugin_gui clap_gui_extension = {
    is_api_supported, get_preferred_api, create,           destroy,     set_scale,
    get_size,         can_resize,        get_resize_hints, adjust_size, set_size,
    set_parent,       set_transient,     suggest_title,    show,        hide};
