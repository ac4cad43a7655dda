// The factory presets: a name and the six plain values each, in parameter
// index order and the engine's sense (bypass 1 = bypassed). The editor page
// and the LV2 presets are generated from this one table; the VST 3 module's
// program list is this table.
#pragma once

#include "parameters.h"

struct factory_preset {
  const char *name;
  float values[parameter_count];
};

extern const factory_preset factory_presets[];
extern const int factory_preset_count;
