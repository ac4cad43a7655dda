/*
 * Gives tests host-side VST 3 objects built as plain records whose first field is an interface
 * face pointing at a shared static function table. Each table function casts the face back to its
 * record and reads or changes that record's fields. Streams serve reads, writes and seeks from a
 * byte vector, with switches for short reads, short writes and failing seeks or tells. Queues and
 * change lists hand out fixed points, and the handler logs each call. Free helpers query and count
 * references through any face, wire a mono float block into ProcessData, and enter or leave a
 * loaded module.
 */
#include "test_host.h"

#include <cmath>
#include <cstring>

namespace {

template <class T>
T *self_as(void *self) {
  return reinterpret_cast<T *>(self);  // the face is each record's first field
}

// Every record answers no other interface and leaves the out pointer null.
tresult no_query(void *, const char *, void **obj) {
  *obj = nullptr;
  return kNoInterface;
}
// A constant count of 1 means add and release never free these test-owned records.
uint32_t one(void *) { return 1; }

// The read is clamped to the bytes left and then to read_limit, and a short read still returns
// kResultOk. Example: 10 bytes at position 8 with count 5 give n = 2, or n = 1 when read_limit is
// 1. A position past the end makes left negative, so n becomes 0.
tresult stream_read(void *self, void *buffer, int32_t count, int32_t *read) {
  memory_stream *s = self_as<memory_stream>(self);
  int64_t left = int64_t(s->bytes.size()) - s->position;
  int64_t n = count < left ? count : left;
  if (n < 0) n = 0;
  if (s->read_limit >= 0 && n > s->read_limit) n = s->read_limit;
  if (n) std::memcpy(buffer, s->bytes.data() + s->position, size_t(n));
  s->position += n;
  if (read) *read = int32_t(n);
  return kResultOk;
}

// write_room is spent as bytes are written. With a room of 3, a write of 5 stores 3 and the next
// write stores 0. Writing past the end grows the vector with zero bytes, so 2 bytes at position 4
// of an empty stream leave it 6 bytes long.
tresult stream_write(void *self, void *buffer, int32_t count, int32_t *written) {
  memory_stream *s = self_as<memory_stream>(self);
  int64_t n = count;
  if (s->write_room >= 0 && n > s->write_room) n = s->write_room;
  if (s->write_room >= 0) s->write_room -= n;
  if (s->position + n > int64_t(s->bytes.size())) s->bytes.resize(size_t(s->position + n));
  if (n) std::memcpy(s->bytes.data() + s->position, buffer, size_t(n));
  s->position += n;
  if (written) *written = int32_t(n);
  return kResultOk;
}

// The new position is not clamped, so a seek may land past the end, where reads then return
// nothing.
tresult stream_seek(void *self, int64_t pos, int32_t mode, int64_t *result) {
  memory_stream *s = self_as<memory_stream>(self);
  if ((mode == kIBSeekEnd && s->fail_seek_end) || (mode == kIBSeekSet && s->fail_seek_set))
    return kResultFalse;
  // Any mode other than Set or Cur counts from the end.
  int64_t base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? s->position : int64_t(s->bytes.size());
  s->position = base + pos;
  if (result) *result = s->position;
  return kResultOk;
}

tresult stream_tell(void *self, int64_t *pos) {
  memory_stream *s = self_as<memory_stream>(self);
  if (s->fail_tell) return kResultFalse;
  *pos = s->position;
  return kResultOk;
}

const IBStreamVtbl stream_vtbl = {{no_query, one, one}, stream_read, stream_write, stream_seek, stream_tell};

ParamID queue_id(void *self) { return self_as<test_queue>(self)->id; }
int32_t queue_count(void *self) { return int32_t(self_as<test_queue>(self)->points.size()); }
tresult queue_point(void *self, int32_t index, int32_t *offset, ParamValue *value) {
  test_queue *q = self_as<test_queue>(self);
  // With fail_get_point set, every index fails, even a valid one.
  if (q->fail_get_point || index < 0 || size_t(index) >= q->points.size()) return kInvalidArgument;
  *offset = q->points[size_t(index)].first;
  *value = q->points[size_t(index)].second;
  return kResultOk;
}
// Queues are read-only, so adding a point is always refused.
tresult queue_add(void *, int32_t, ParamValue, int32_t *) { return kResultFalse; }

const IParamValueQueueVtbl queue_vtbl = {{no_query, one, one}, queue_id, queue_count, queue_point, queue_add};

int32_t changes_count(void *self) { return int32_t(self_as<test_changes>(self)->queues.size()); }
IParamValueQueue *changes_data(void *self, int32_t index) {
  test_changes *c = self_as<test_changes>(self);
  // A null slot answers null, like an index out of range.
  if (index < 0 || size_t(index) >= c->queues.size() || !c->queues[size_t(index)]) return nullptr;
  return &c->queues[size_t(index)]->face;
}
IParamValueQueue *changes_add(void *, const ParamID *, int32_t *) { return nullptr; }

const IParameterChangesVtbl changes_vtbl = {{no_query, one, one}, changes_count, changes_data, changes_add};

// Unlike the other records, the handler really counts references, starting at 1, so a test can
// check the plug-in released what it took.
uint32_t handler_add_ref(void *self) { return uint32_t(++self_as<recording_handler>(self)->refcount); }
uint32_t handler_release(void *self) { return uint32_t(--self_as<recording_handler>(self)->refcount); }
tresult handler_begin(void *self, ParamID id) {
  self_as<recording_handler>(self)->calls.push_back({"begin", id, 0});
  return kResultOk;
}
tresult handler_perform(void *self, ParamID id, ParamValue value) {
  self_as<recording_handler>(self)->calls.push_back({"perform", id, value});
  return kResultOk;
}
tresult handler_end(void *self, ParamID id) {
  self_as<recording_handler>(self)->calls.push_back({"end", id, 0});
  return kResultOk;
}
tresult handler_restart(void *self, int32_t flags) {
  // Restart flags are logged in the value field with id 0.
  self_as<recording_handler>(self)->calls.push_back({"restart", 0, double(flags)});
  return kResultOk;
}

const IComponentHandlerVtbl handler_vtbl = {{no_query, handler_add_ref, handler_release},
                                            handler_begin,
                                            handler_perform,
                                            handler_end,
                                            handler_restart};

}  // namespace

memory_stream::memory_stream() : face{&stream_vtbl} {}
memory_stream::memory_stream(std::vector<uint8_t> data) : face{&stream_vtbl}, bytes(std::move(data)) {}

test_queue::test_queue(ParamID id_, std::vector<std::pair<int32_t, double>> points_)
    : face{&queue_vtbl}, id(id_), points(std::move(points_)) {}

test_changes::test_changes() : face{&changes_vtbl} {}

recording_handler::recording_handler() : face{&handler_vtbl} {}

void *query(void *obj, const vst3_uid &iid) {
  // The out pointer starts non-null, so an interface that reports success without writing it is
  // not taken for a null answer.
  void *out = reinterpret_cast<void *>(1);
  auto *unknown = static_cast<FUnknown *>(obj);
  if (unknown->vtbl->queryInterface(obj, iid.bytes, &out) != kResultOk) return nullptr;
  return out;
}

uint32_t add_ref(void *obj) { return static_cast<FUnknown *>(obj)->vtbl->addRef(obj); }
uint32_t release(void *obj) { return static_cast<FUnknown *>(obj)->vtbl->release(obj); }

// The channel arrays point into the vectors, which is why a block must not be copied.
mono_block::mono_block(int32_t samples, IParameterChanges *changes)
    : input(size_t(samples)), output(size_t(samples)) {
  input_channels[0] = input.data();
  output_channels[0] = output.data();
  input_bus.numChannels = 1;
  input_bus.channelBuffers32 = input_channels;
  output_bus.numChannels = 1;
  output_bus.channelBuffers32 = output_channels;
  data.symbolicSampleSize = kSample32;
  data.numSamples = samples;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &input_bus;
  data.outputs = &output_bus;
  data.inputParameterChanges = changes;
}

void mono_block_fill_tone(mono_block &block) {
  // The sine steps 0.03 radians per sample at amplitude 0.5 and starts at 0.
  for (size_t i = 0; i < block.input.size(); ++i) block.input[i] = 0.5f * std::sin(0.03f * float(i));
}

bool mono_block_changed_soundly(const mono_block &block) {
  bool changed = false;
  for (size_t i = 0; i < block.output.size(); ++i) {
    // One non-finite sample fails the whole block, whatever else changed.
    if (!std::isfinite(block.output[i])) return false;
    changed |= block.output[i] != block.input[i];
  }
  return changed;
}

IPluginFactory3 *vst3_module_enter(const loaded_module &module) {
#if !defined(_WIN32)
  // Outside Windows, ModuleEntry must exist and accept the handle before the factory is asked for.
  auto entry = reinterpret_cast<bool (*)(void *)>(module.symbol("ModuleEntry"));
  if (!entry || !entry(module.handle)) return nullptr;
#endif
  auto get_factory = reinterpret_cast<IPluginFactory3 *(*)()>(module.symbol("GetPluginFactory"));
  return get_factory ? get_factory() : nullptr;
}

bool vst3_module_leave(const loaded_module &module) {
#if defined(_WIN32)
  (void)module;
  return true;
#else
  // A missing ModuleExit counts as a failed leave.
  auto exit = reinterpret_cast<bool (*)()>(module.symbol("ModuleExit"));
  return exit && exit();
#endif
}
