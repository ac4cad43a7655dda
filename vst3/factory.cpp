/*
 * A static IPluginFactory3 that lists two classes and builds their objects. Index 0 is the
 * processor and index 1 the controller, both in class_cids and in class_records, so one index
 * reaches a class's id and its text. The three class-info calls share fill_class_identity and
 * fill_class_flags, and every call checks the index before either helper indexes the tables.
 * create_instance is the only call that allocates; the factory itself is never counted or freed.
 */
#include "factory.h"

#include "class_ids.h"
#include "controller.h"
#include "processor.h"
#include "text16.h"

namespace {

const vst3_uid *const class_cids[2] = {&processor_cid, &controller_cid};

// Writes src and its terminating zero; the rest of the field is left as it was.
void copy_text(char *dst, const char *src, size_t capacity) {
  size_t i = 0;
  // Copies at most capacity - 1 characters, so the zero always fits; with capacity 4, "abcdef"
  // becomes "abc" and a zero.
  for (; src[i] && i + 1 < capacity; ++i) dst[i] = src[i];
  dst[i] = 0;
}

// The only valid indexes are the two entries of class_cids; count_classes reports the same two.
bool valid_index(int32_t index) { return index == 0 || index == 1; }

// [any thread but audio] The factory is static and uncounted.
tresult query_interface(void *self, const char *iid, void **obj) {
  if (!obj) return kInvalidArgument;
  // The factory answers its four interfaces through one table, so every one of them is handed out
  // as the same pointer, and no reference is added.
  if (vst3_uid_equal(iid, FUnknown_iid) || vst3_uid_equal(iid, IPluginFactory_iid) ||
      vst3_uid_equal(iid, IPluginFactory2_iid) || vst3_uid_equal(iid, IPluginFactory3_iid)) {
    *obj = self;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

// Both addRef and release land here and report 1, whatever the number of calls.
uint32_t not_counted(void *) { return 1; }

tresult get_factory_info(void *, PFactoryInfo *info) {
  if (!info) return kInvalidArgument;
  copy_text(info->vendor, factory_vendor, sizeof info->vendor);
  copy_text(info->url, factory_url, sizeof info->url);
  copy_text(info->email, factory_email, sizeof info->email);
  info->flags = factory_flags;
  return kResultOk;
}

int32_t count_classes(void *) { return 2; }

// The fields every class record begins with.
template <class record>
void fill_class_identity(int32_t index, record *info) {
  // The caller must have checked index with valid_index: neither table is bounds-checked here.
  const class_record &e = class_records[index];
  std::memcpy(info->cid, class_cids[index]->bytes, 16);
  info->cardinality = kManyInstances;
  copy_text(info->category, e.category, sizeof info->category);
}

// The 8-bit fields the two extended records share.
template <class record>
void fill_class_flags(const class_record &e, record *info) {
  info->classFlags = e.class_flags;
  copy_text(info->subCategories, e.sub_categories, sizeof info->subCategories);
}

tresult get_class_info(void *, int32_t index, PClassInfo *info) {
  if (!valid_index(index) || !info) return kInvalidArgument;
  const class_record &e = class_records[index];
  fill_class_identity(index, info);
  copy_text(info->name, e.name, sizeof info->name);
  return kResultOk;
}

tresult get_class_info2(void *, int32_t index, PClassInfo2 *info) {
  if (!valid_index(index) || !info) return kInvalidArgument;
  const class_record &e = class_records[index];
  fill_class_identity(index, info);
  copy_text(info->name, e.name, sizeof info->name);
  fill_class_flags(e, info);
  copy_text(info->vendor, class_vendor, sizeof info->vendor);
  copy_text(info->version, class_version, sizeof info->version);
  copy_text(info->sdkVersion, e.sdk_version, sizeof info->sdkVersion);
  return kResultOk;
}

tresult get_class_info_unicode(void *, int32_t index, PClassInfoW *info) {
  if (!valid_index(index) || !info) return kInvalidArgument;
  const class_record &e = class_records[index];
  fill_class_identity(index, info);
  // The wide fields take at most 64 characters each; sdkVersion comes from a separate 16-bit text
  // field of the record.
  text16_copy(info->name, e.name, 64);
  fill_class_flags(e, info);
  text16_copy(info->vendor, class_vendor, 64);
  text16_copy(info->version, class_version, 64);
  text16_copy(info->sdkVersion, e.sdk_version16, 64);
  return kResultOk;
}

// [main thread] Whatever iid is asked for, the object goes out as its main
// face (IComponent or IEditController).
tresult create_instance(void *, const char *cid, const char *iid, void **obj) {
  if (!obj || !cid || !iid) return kInvalidArgument;
  // FUnknown and IPluginBase are accepted for both classes, since the main face of each answers
  // them as well.
  const bool common = vst3_uid_equal(iid, FUnknown_iid) || vst3_uid_equal(iid, IPluginBase_iid);
  if (vst3_uid_equal(cid, processor_cid)) {
    if (!common && !vst3_uid_equal(iid, IComponent_iid)) return kNoInterface;
    processor *p = processor_create();
    if (!p) return kOutOfMemory;
    *obj = &p->component_face;
    return kResultOk;
  }
  if (vst3_uid_equal(cid, controller_cid)) {
    if (!common && !vst3_uid_equal(iid, IEditController_iid)) return kNoInterface;
    controller *c = controller_create();
    if (!c) return kOutOfMemory;
    *obj = &c->edit_controller_face;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

// A host context given to the factory is refused and not kept.
tresult set_host_context(void *, FUnknown *) { return kNotImplemented; }

const IPluginFactory3Vtbl factory_vtbl = {
    {query_interface, not_counted, not_counted},
    get_factory_info,
    count_classes,
    get_class_info,
    create_instance,
    get_class_info2,
    get_class_info_unicode,
    set_host_context,
};

}  // namespace

// The one exported factory, whose only field points at the table above.
IPluginFactory3 plugin_factory = {&factory_vtbl};
