/*
 * Implements the processor's host-facing functions and the vtables that route each face to them,
 * and processor_create, which zero-fills a record and points its four faces at those tables.
 * initialize resets the engine, handover and bus flags once per host context. activate_bus and
 * setup_processing record bus flags and a sample rate, which set_active later combines into
 * processing_enabled and hands to the engine. process runs on the audio thread: it takes the
 * parameter points at the block's start, runs the engine on the first channels or writes silence,
 * then takes the points past the start. The state calls live in processor_state.cpp.
 */
#include "processor.h"

#include <cstdlib>
#include <iterator>

#include "class_ids.h"
#include "connection_point.h"
#include "engine/float_modes.h"
#include "text16.h"

namespace {

// No terminate is implied: the host has terminated already, or not at all.
void final_release(void *object) { std::free(object); }

// Maps each interface id to the face that answers it; FUnknown, IPluginBase and IComponent all
// resolve to the component face, so a query for any of them returns the same pointer.
constexpr object_face faces[] = {
    {&FUnknown_iid, processor_face_component},
    {&IPluginBase_iid, processor_face_component},
    {&IComponent_iid, processor_face_component},
    {&IAudioProcessor_iid, processor_face_audio_processor},
    {&IProcessContextRequirements_iid, processor_face_context_requirements},
    {&IConnectionPoint_iid, processor_face_connection_point},
};
// Ties the face table to the refcount field and to final_release; object_unknown uses it for
// queryInterface, addRef and release on every face.
constexpr object_kind kind = {faces, int(std::size(faces)), offsetof(processor, refcount), final_release};

// --- IComponent ---

// [main thread]
tresult initialize(void *self, FUnknown *context) {
  processor *p = processor_from_component(self);
  // A second initialize is refused until terminate clears host_context, so a running engine and
  // handover are never reset under the host.
  if (p->host_context) return kResultFalse;
  p->host_context = context;
  engine_init(&p->engine);
  p->configured_sample_rate = 0.0f;
  values_handover_init(&p->handover);
  // host_values starts as a copy of the handover's applied values, so a first point equal to them
  // counts as no change in apply_parameter_changes.
  for (int i = 0; i < parameter_count; ++i) p->host_values[i] = p->handover.applied_values[i];
  p->input_channel = nullptr;
  p->output_channel = nullptr;
  p->processing_enabled = 0;
  p->input_bus_active = 0;
  p->output_bus_active = 0;
  return kResultOk;
}

// [main thread]
tresult terminate(void *self) {
  // Only the context is cleared; the engine and handover keep their state until the next
  // initialize resets them.
  processor_from_component(self)->host_context = nullptr;
  return kResultOk;
}

// [main thread]
tresult get_controller_class_id(void *, char *cid) {
  if (!cid) return kResultFalse;
  std::memcpy(cid, controller_cid.bytes, 16);
  return kResultOk;
}

tresult not_implemented_mode(void *, int32_t) { return kNotImplemented; }

// [main thread]
int32_t get_bus_count(void *, int32_t type, int32_t dir) {
  // One audio input and one audio output; any other media type or direction counts 0 buses.
  return type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0;
}

bool is_main_audio_bus(int32_t type, int32_t dir, int32_t index) {
  return type == kAudio && index == 0 && (dir == kInput || dir == kOutput);
}

// [main thread]
tresult get_bus_info(void *, int32_t type, int32_t dir, int32_t index, BusInfo *bus) {
  if (!is_main_audio_bus(type, dir, index) || !bus) return kInvalidArgument;
  bus->mediaType = kAudio;
  bus->direction = dir;
  bus->channelCount = 1;
  text16_copy(bus->name, dir == kInput ? "Input" : "Output", 128);
  bus->busType = kMain;
  bus->flags = kDefaultActive;
  return kResultOk;
}

tresult get_routing_info(void *, void *, void *) { return kNotImplemented; }

// [main thread]
tresult activate_bus(void *self, int32_t type, int32_t dir, int32_t index, TBool state) {
  if (!is_main_audio_bus(type, dir, index)) return kInvalidArgument;
  processor *p = processor_from_component(self);
  (dir == kInput ? p->input_bus_active : p->output_bus_active) = state ? 1 : 0;
  return kResultOk;
}

// [main thread] A processor activated without a usable sample rate outputs
// silence instead of running the engine at rate 0.
tresult set_active(void *self, TBool state) {
  processor *p = processor_from_component(self);
  if (!state) return kResultOk;
  // The engine runs only when both buses are active; a host that deactivated the input bus gets
  // silence from process.
  p->processing_enabled = p->input_bus_active && p->output_bus_active;
  // The negated comparison also rejects a NaN rate; a host that activates before setupProcessing
  // still has the 0 from initialize, so processing stays off.
  if (!(p->configured_sample_rate > 0.0f)) {
    p->processing_enabled = 0;
    return kResultOk;
  }
  engine_set_sample_rate(&p->engine, p->configured_sample_rate);
  // Each activation with a usable rate hands the engine that rate and then resets it.
  engine_reset(&p->engine);
  return kResultOk;
}

// --- IAudioProcessor ---

// [main thread]
tresult set_bus_arrangements(void *, SpeakerArrangement *inputs, int32_t num_ins, SpeakerArrangement *outputs,
                             int32_t num_outs) {
  if (num_ins < 0 || num_outs < 0) return kInvalidArgument;
  // Only mono in and mono out is accepted; a request for stereo gets kResultFalse, and
  // get_bus_arrangement keeps reporting mono.
  if (num_ins == 1 && num_outs == 1 && inputs && outputs && inputs[0] == kSpeakerMono &&
      outputs[0] == kSpeakerMono)
    return kResultOk;
  return kResultFalse;
}

// [main thread]
tresult get_bus_arrangement(void *, int32_t dir, int32_t index, SpeakerArrangement *arrangement) {
  if (index != 0 || (dir != kInput && dir != kOutput) || !arrangement) return kInvalidArgument;
  *arrangement = kSpeakerMono;
  return kResultOk;
}

// [main thread]
tresult can_process_sample_size(void *, int32_t size) {
  // Only 32-bit samples are offered; process touches no sample arrays in a 64-bit block.
  return size == kSample32 ? kResultOk : kNotImplemented;
}

// Serves as both the latency and the tail entry of the vtable: zero samples of each.
uint32_t no_samples(void *) { return 0; }

// [main thread] A rate the engine cannot run at is refused.
tresult setup_processing(void *self, ProcessSetup *setup) {
  if (!setup) return kInvalidArgument;
  const double rate = setup->sampleRate;
  if (!engine_sample_rate_usable(rate)) return kInvalidArgument;
  // Stored as a float; the engine takes it only at the next set_active.
  processor_from_audio_processor(self)->configured_sample_rate = float(rate);
  return kResultOk;
}

// setProcessing is not implemented; set_active alone decides whether the engine runs.
tresult set_processing(void *, TBool) { return kNotImplemented; }

// The first channel of the first bus that has one, or null.
float *first_channel(AudioBusBuffers *buses, int32_t count) {
  if (!buses) return nullptr;
  for (int32_t b = 0; b < count; ++b)
    if (buses[b].numChannels > 0) return buses[b].channelBuffers32 ? buses[b].channelBuffers32[0] : nullptr;
  return nullptr;
}

// Zeroes each present channel of each bus for the block's sample count; buses without channels or
// 32-bit buffers and null channels are skipped.
void write_silence(AudioBusBuffers *buses, int32_t count, uint32_t samples) {
  if (!buses) return;
  for (int32_t b = 0; b < count; ++b) {
    if (buses[b].numChannels <= 0 || !buses[b].channelBuffers32) continue;
    for (int32_t c = 0; c < buses[b].numChannels; ++c) {
      float *channel = buses[b].channelBuffers32[c];
      if (!channel) continue;
      for (uint32_t i = 0; i < samples; ++i) channel[i] = 0.0f;
    }
  }
}

// [audio thread] Allocates nothing, never waits, calls no system function.
// Sample arrays are touched only when they are 32-bit and present; a block
// without an input channel outputs silence.
tresult process(void *self, ProcessData *data) {
  if (!data) return kInvalidArgument;
  processor *p = processor_from_audio_processor(self);
  // The float modes are set for the block and the saved modes are restored before returning.
  uint32_t saved = float_modes_enter();
  // The first pass takes only points at offset 0, so the block already runs with them; the pass
  // after the block takes points past 0, which then hold for the next block.
  apply_parameter_changes(p, data, true);
  // A negative sample count from the host is treated as an empty block.
  uint32_t samples = data->numSamples > 0 ? uint32_t(data->numSamples) : 0;
  if (data->symbolicSampleSize == kSample32) {
    float *input = nullptr;
    float *output = nullptr;
    // With processing disabled both pointers stay null, so the block goes to write_silence.
    if (p->processing_enabled) {
      input = first_channel(data->inputs, data->numInputs);
      output = first_channel(data->outputs, data->numOutputs);
    }
    p->input_channel = input;
    p->output_channel = output;
    if (input && output)
      engine_process(&p->engine, input, output, samples);
    else
      write_silence(data->outputs, data->numOutputs, samples);
  }
  apply_parameter_changes(p, data, false);
  float_modes_leave(saved);
  return kResultOk;
}

// --- IProcessContextRequirements ---

uint32_t get_process_context_requirements(void *) { return 0; }

const IComponentVtbl component_vtbl = {
    object_unknown<kind, processor_face_component>,
    {initialize, terminate},
    get_controller_class_id,
    not_implemented_mode,
    get_bus_count,
    get_bus_info,
    get_routing_info,
    activate_bus,
    set_active,
    processor_set_state,
    processor_get_state,
};

const IAudioProcessorVtbl audio_processor_vtbl = {
    object_unknown<kind, processor_face_audio_processor>,
    set_bus_arrangements,
    get_bus_arrangement,
    can_process_sample_size,
    no_samples,
    setup_processing,
    set_processing,
    process,
    no_samples,
};

const IProcessContextRequirementsVtbl context_requirements_vtbl = {
    object_unknown<kind, processor_face_context_requirements>,
    get_process_context_requirements,
};

}  // namespace

processor *processor_create() {
  // calloc zeroes every field, so the rate, bus flags and channels read 0 even before initialize;
  // final_release frees the record with free to match.
  processor *p = static_cast<processor *>(std::calloc(1, sizeof(processor)));
  if (!p) return nullptr;
  p->component_face = &component_vtbl;
  p->audio_processor_face = &audio_processor_vtbl;
  p->context_requirements_face = &context_requirements_vtbl;
  // The connection point face comes from a template in connection_point.h, instantiated for this
  // kind and face.
  p->connection_point_face = &connection_point_vtbl<kind, processor_face_connection_point>;
  p->refcount = 1;
  p->host_context = nullptr;
  return p;
}
