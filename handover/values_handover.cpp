/*
 * Implements the hand-over on one record. A state call takes the lock and clears synced, and a
 * restore fills applied_values and sets restore_pending. The block's begin reconciles once after
 * any state call, and take then passes single values straight to the engine.
 */
#include "values_handover.h"

#include "values_lock.h"

void values_handover_init(values_handover *h) {
  for (int i = 0; i < parameter_count; ++i) h->applied_values[i] = float(parameter_table[i].default_value);
  h->values_lock = 0;
  h->synced = 1;
  h->restore_pending = 0;
}

void values_handover_lock(values_handover *h) {
  values_lock_take(&h->values_lock);
  h->synced = 0;
}

void values_handover_unlock(values_handover *h) { values_lock_release(&h->values_lock); }

void values_handover_restore_value(values_handover *h, int index, float value) {
  h->applied_values[index] = value;
  h->restore_pending = 1;
}

float values_handover_save(values_handover *h, const engine *e, float values[parameter_count]) {
  values_handover_lock(h);
  // A pending restore is copied from applied_values because the engine still holds the values from
  // before that restore.
  const float *source = h->restore_pending ? h->applied_values : e->parameter_values;
  for (int i = 0; i < parameter_count; ++i) values[i] = source[i];
  const float sample_rate = e->sample_rate;
  values_handover_unlock(h);
  return sample_rate;
}

bool values_handover_begin(values_handover *h, engine *e, float host_values[parameter_count]) {
  if (!values_lock_try(&h->values_lock)) return false;
  if (!h->synced) {
    for (int i = 0; i < parameter_count; ++i) {
      // The restore wins for every parameter, including ones the host changed meanwhile;
      // overwriting host_values lets the block's later port comparisons treat any differing port
      // as a new change.
      if (h->restore_pending) {
        host_values[i] = h->applied_values[i];
        engine_set_parameter(e, i, h->applied_values[i]);
      } else if (!(host_values[i] == h->applied_values[i])) {  // a NaN always counts as a change
        h->applied_values[i] = host_values[i];
        engine_set_parameter(e, i, host_values[i]);
      }
    }
  }
  h->synced = 1;
  h->restore_pending = 0;
  return true;
}

void values_handover_take(values_handover *h, engine *e, bool ours, float host_values[parameter_count],
                          int index, float value) {
  host_values[index] = value;
  if (!ours) return;  // whoever holds the lock cleared synced: the next block hands it over
  h->applied_values[index] = value;
  engine_set_parameter(e, index, value);
}

void values_handover_end(values_handover *h, bool ours) {
  if (ours) values_lock_release(&h->values_lock);
}
