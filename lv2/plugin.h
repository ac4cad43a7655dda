// One LV2 plug-in instance: the engine it owns, its eight ports, and the
// hand-over of parameter values between the audio thread (run) and the
// state calls (state.h).
#pragma once

#include <cstdint>

#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/urid/urid.h>

#include "engine/engine.h"
#include "handover/values_handover.h"
#include "ports.h"

struct lv2_plugin {
  struct engine engine;
  const float *audio_in;
  float *audio_out;
  const float *control_ports[parameter_count];  // null: not connected
  // Last value taken from each control port, clamped and in the engine's
  // sense. Touched only by activate and run, which never overlap.
  float port_values[parameter_count];
  // Between run and the state calls: values_lock, synced, restore_pending
  // and applied_values.
  values_handover handover;
  LV2_Log_Logger logger;
  LV2_URID_Map *urid_map;  // null: the host offered no map; state is refused
  LV2_URID chunk_urid;
  LV2_URID state_key_urid;
};

// The module's entry point (C linkage, exported).
LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t index);
