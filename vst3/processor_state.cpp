#include <cstdlib>

#include "parameter_conversion.h"
#include "processor.h"
#include "state/state_blob.h"
#include "state_transfer.h"

namespace {

void lock_for_state(void *context) { values_handover_lock(&static_cast<processor *>(context)->handover); }
void unlock_for_state(void *context) { values_handover_unlock(&static_cast<processor *>(context)->handover); }

// The engine receives the value at the next block, on the audio thread.
void set_restored_value(void *context, int index, float value) {
  values_handover_restore_value(&static_cast<processor *>(context)->handover, index,
                                float(parameter_snap_clamp(index, value)));
}

}  // namespace

// [main thread & Initialized or later], as IComponent::setState. Beyond the
// rule: from a host's state thread too, and while process runs; the restored
// values wait under the values lock for the next block, which takes them.
tresult processor_set_state(void *self, IBStream *stream) {
  if (!stream) return kResultFalse;
  uint8_t *blob = nullptr;
  size_t size = 0;
  if (read_whole_stream(stream, &blob, &size) != 0) return kResultFalse;
  const state_restore_target target = {processor_from_component(self), lock_for_state, unlock_for_state,
                                       set_restored_value};
  const int restored = state_restore(blob, size, &target);
  std::free(blob);
  return restored == 0 ? kResultOk : kResultFalse;
}

// [main thread & Initialized or later], as IComponent::getState; beyond the
// rule from any thread but audio, as setState. The engine's values, or a
// restored state still waiting for the next block.
tresult processor_get_state(void *self, IBStream *stream) {
  if (!stream) return kResultFalse;
  processor *p = processor_from_component(self);
  float values[parameter_count];
  const float sample_rate = values_handover_save(&p->handover, &p->engine, values);
  size_t size = 0;
  uint8_t *blob = state_blob_save(values, sample_rate, "vst3", &size);
  if (!blob) return kResultFalse;
  const int written = write_whole_stream(stream, blob, size);
  std::free(blob);
  return written == 0 ? kResultOk : kResultFalse;
}
