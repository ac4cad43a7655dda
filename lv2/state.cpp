#include "state.h"

#include <cstdlib>

#include "plugin.h"
#include "state/state_blob.h"

// [any thread but audio] May overlap run (LV2 gives save a threading class of
// its own). Holds the lock only to copy the values (a restore still
// waiting for run, else the engine's); the blob is built outside it, so run
// is never kept from the engine for long.
static LV2_State_Status state_save(LV2_Handle instance, LV2_State_Store_Function store,
                                   LV2_State_Handle handle, uint32_t, const LV2_Feature *const *) {
  lv2_plugin *p = static_cast<lv2_plugin *>(instance);
  if (!p->urid_map) {
    lv2_log_error(&p->logger, "Host is trying to store state but didn't provide URID map\n");
    return LV2_STATE_ERR_UNKNOWN;
  }

  float values[parameter_count];
  const float sample_rate = values_handover_save(&p->handover, &p->engine, values);

  size_t size = 0;
  uint8_t *blob = state_blob_save(values, sample_rate, "lv2", &size);
  if (!blob) return LV2_STATE_ERR_UNKNOWN;
  LV2_State_Status stored =
      store(handle, p->state_key_urid, blob, size, p->chunk_urid, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
  std::free(blob);
  return stored == LV2_STATE_SUCCESS ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
}

// [any thread but audio & MUST NOT be called concurrently with run] (LV2's
// instantiation class). Beyond the rule: a restore that overlaps run meets it
// only through the values hand-over. The engine is left alone: the next run
// that gets the lock hands the restored values over, and connected ports that
// differ win. A state without our property (a preset of port values, a host's
// default state) is no error: the ports carry its values.
static LV2_State_Status state_restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve,
                                      LV2_State_Handle handle, uint32_t, const LV2_Feature *const *) {
  lv2_plugin *p = static_cast<lv2_plugin *>(instance);
  if (!p->urid_map) {
    lv2_log_error(&p->logger, "Host is trying to restore state but didn't provide URID map\n");
    return LV2_STATE_ERR_UNKNOWN;
  }

  size_t size = 0;
  uint32_t type = 0, flags = 0;
  const void *data = retrieve(handle, p->state_key_urid, &size, &type, &flags);
  if (!data) return LV2_STATE_SUCCESS;

  float values[parameter_count];
  if (state_blob_load(data, size, values) != 0) return LV2_STATE_ERR_UNKNOWN;
  for (int i = 0; i < parameter_bypass; ++i) values[i] = parameter_clamp(i, values[i]);
  values[parameter_bypass] = values[parameter_bypass] > 0.0f ? 1.0f : 0.0f;

  values_handover_lock(&p->handover);
  for (int i = 0; i < parameter_count; ++i) values_handover_restore_value(&p->handover, i, values[i]);
  values_handover_unlock(&p->handover);
  return LV2_STATE_SUCCESS;
}

// Never on the audio thread; both meet run only through the values hand-over.
const LV2_State_Interface lv2_state_interface = {
    state_save,     // [any thread but audio]
    state_restore,  // [any thread but audio & not concurrently with run]
};
