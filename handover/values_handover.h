// The hand-over of parameter values between an audio wrapper's block (VST 3
// process, LV2 run) and its state calls (save, restore), which may run on
// another thread at the same time. Both meet only under values_lock:
// - a block holding it hands the host's changes to the engine at once; one
//   that finds it taken only records them in the wrapper's host values;
// - whoever takes it for a state call clears synced, so the next block that
//   gets it reconciles: a restored state wins over host values that arrived
//   meanwhile; otherwise host values the engine missed reach it then.
// The engine's parameter values change only on the audio thread under the
// lock, so they are stable while a state call holds it.
#pragma once

#include <cstdint>

#include "engine/engine.h"

struct values_handover {
  // Under values_lock: the values last given to the engine, or a restored
  // state the engine has not received yet.
  float applied_values[parameter_count];
  uint8_t values_lock;      // see values_lock.h
  uint8_t synced;           // 0: a state call held the lock since the last block
  uint8_t restore_pending;  // 1: applied_values holds a restore not yet given to the engine
};

// applied_values at the parameter defaults, the lock free, synced, nothing
// pending. Before any thread uses the record.
void values_handover_init(values_handover *h);

// --- State calls [any thread but audio] ---

// Waits for the lock and clears synced.
void values_handover_lock(values_handover *h);
void values_handover_unlock(values_handover *h);

// Under the lock: one restored value, already in the parameter's range.
void values_handover_restore_value(values_handover *h, int index, float value);

// The six values a save stores, copied under the lock (which clears synced):
// a restore still waiting for the next block, else the engine's values. A
// plug-in that is loaded but not processing must not lose what was restored.
// Returns the engine's sample rate.
float values_handover_save(values_handover *h, const engine *e, float values[parameter_count]);

// --- The block [audio thread]: begin, take any number of values, end ---

// Tries the lock once. When it is ours and a state call came between, hands
// over as the header says, copying a restored state into host_values. Returns
// whether the lock is ours; pass that to the two calls below.
bool values_handover_begin(values_handover *h, engine *e, float host_values[parameter_count]);

// A new host value: recorded in host_values, and given to the engine when the
// lock is ours.
void values_handover_take(values_handover *h, engine *e, bool ours, float host_values[parameter_count],
                          int index, float value);

// Releases the lock when the block took it.
void values_handover_end(values_handover *h, bool ours);
