// The audio processor: one object answering as IComponent, IAudioProcessor,
// IProcessContextRequirements and IConnectionPoint, owning one engine.
#pragma once

#include <cstdint>

#include "abi_audio_processor.h"
#include "abi_component.h"
#include "abi_connection_point.h"
#include "engine/engine.h"
#include "handover/values_handover.h"
#include "object_faces.h"

// The faces, in the order of the record's first fields (object_faces.h).
enum processor_face {
  processor_face_component,  // also FUnknown and IPluginBase
  processor_face_audio_processor,
  processor_face_context_requirements,
  processor_face_connection_point,
};

struct processor {
  const IComponentVtbl *component_face;
  const IAudioProcessorVtbl *audio_processor_face;
  const IProcessContextRequirementsVtbl *context_requirements_face;
  const IConnectionPointVtbl *connection_point_face;
  int32_t refcount;        // changed only through refcount.h, from any thread
  FUnknown *host_context;  // not counted
  struct engine engine;
  float configured_sample_rate;  // from setupProcessing; 0 until then
  // Latest plain values from the host's queues; touched only by process.
  float host_values[parameter_count];
  // Between process and the state calls: values_lock, synced,
  // restore_pending and applied_values.
  values_handover handover;
  const float *input_channel;
  float *output_channel;
  uint8_t processing_enabled;
  uint8_t input_bus_active;
  uint8_t output_bus_active;
};

static_assert(offsetof(processor, audio_processor_face) == processor_face_audio_processor * sizeof(void *) &&
              offsetof(processor, context_requirements_face) ==
                  processor_face_context_requirements * sizeof(void *) &&
              offsetof(processor, connection_point_face) == processor_face_connection_point * sizeof(void *));

// A new processor with reference count 1, or null when memory runs out.
// Everything else is set up by initialize.
processor *processor_create();

inline processor *processor_from_component(void *self) {
  return static_cast<processor *>(object_from_face<processor_face_component>(self));
}
inline processor *processor_from_audio_processor(void *self) {
  return static_cast<processor *>(object_from_face<processor_face_audio_processor>(self));
}

// [audio thread] Reconciles values after a state call and takes the block's
// parameter points: the first point at offset 0 when at_start, the last point
// after offset 0 otherwise.
void apply_parameter_changes(processor *p, const ProcessData *data, bool at_start);

// The state functions of the IComponent face.
tresult processor_get_state(void *self, IBStream *stream);
tresult processor_set_state(void *self, IBStream *stream);
