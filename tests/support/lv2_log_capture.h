// The LV2 log feature of our test hosts: every message the plug-in logs is
// formatted and appended to `text`, its type to `types`.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <lv2/log/log.h>

struct lv2_log_capture {
  std::string text;
  std::vector<LV2_URID> types;
};

inline int lv2_log_capture_vprintf(LV2_Log_Handle handle, LV2_URID type, const char *fmt, va_list args) {
  auto *capture = static_cast<lv2_log_capture *>(handle);
  char line[1024];
  const int n = std::vsnprintf(line, sizeof line, fmt, args);
  capture->text += line;
  capture->types.push_back(type);
  return n;
}

inline int lv2_log_capture_printf(LV2_Log_Handle handle, LV2_URID type, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int n = lv2_log_capture_vprintf(handle, type, fmt, args);
  va_end(args);
  return n;
}

// The log interface a host hands the plug-in, writing into `capture`.
inline LV2_Log_Log lv2_log_capture_interface(lv2_log_capture *capture) {
  return LV2_Log_Log{capture, lv2_log_capture_printf, lv2_log_capture_vprintf};
}
