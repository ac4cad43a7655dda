// The plumbing every object of the module shares: queryInterface, addRef and
// release, answered from a small table per kind of object.
//
// An object's record begins with its faces, one pointer to an interface table
// each, numbered by the object's face enum; face 0 is the main face and also
// answers FUnknown. A function reached through face n is handed the address
// of that pointer and steps back n pointers to the record.
#pragma once

#include <cstddef>

#include "abi_base.h"
#include "refcount.h"

// One interface the object answers, and the face that answers it.
struct object_face {
  const vst3_uid *iid;
  int face;
};

// What the shared code knows of one kind of object.
struct object_kind {
  const object_face *faces;
  int face_count;                       // entries in faces
  size_t refcount_offset;               // of the record's int32_t reference count
  void (*final_release)(void *object);  // the count reached 0: close and free
};

inline int32_t &object_refcount(void *object, const object_kind &kind) {
  return *reinterpret_cast<int32_t *>(static_cast<char *>(object) + kind.refcount_offset);
}

// [any thread] The face that answers iid, with one more reference; null and
// kNoInterface when none does.
tresult object_query(void *object, const object_kind &kind, const char *iid, void **obj);

// [any thread] Returns the new count; frees the object when it reaches 0.
uint32_t object_release(void *object, const object_kind &kind);

// The object as hosts hold it: its record begins with face 0, whose table
// begins with FUnknown's slots.
inline FUnknown *object_as_unknown(void *object) { return static_cast<FUnknown *>(object); }

template <int face>
void *object_from_face(void *self) {
  return static_cast<char *>(self) - face * sizeof(void *);
}

template <const object_kind &kind, int face>
tresult object_face_query_interface(void *self, const char *iid, void **obj) {
  return object_query(object_from_face<face>(self), kind, iid, obj);
}

template <const object_kind &kind, int face>
uint32_t object_face_add_ref(void *self) {
  return uint32_t(refcount_add(object_refcount(object_from_face<face>(self), kind)));
}

template <const object_kind &kind, int face>
uint32_t object_face_release(void *self) {
  return object_release(object_from_face<face>(self), kind);
}

// The FUnknown slots of one face of one kind of object.
template <const object_kind &kind, int face>
constexpr FUnknownVtbl object_unknown = {object_face_query_interface<kind, face>,
                                         object_face_add_ref<kind, face>, object_face_release<kind, face>};
