// The LV2 UI on Windows: the web editor in the window the host offers. Values
// reach it as port events and leave it as port writes, in the ports' own
// sense and units; it never sees the plug-in instance.
#pragma once

#include "ui_ports.h"

struct editor_host;

struct lv2_ui {
  lv2_ui_host_ports ports;  // first: the record is the editor's callback context
  editor_host *editor;      // owned
  char *bundle_path;        // owned copy, trailing separator as the host gave it
};
