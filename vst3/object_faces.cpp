/*
 * Shared queryInterface and release for every object built from faces. Each object_kind supplies
 * the face table, where the reference count sits and what frees the object.
 */
#include "object_faces.h"

tresult object_query(void *object, const object_kind &kind, const char *iid, void **obj) {
  if (!obj) return kInvalidArgument;
  for (int i = 0; i < kind.face_count; ++i) {
    // The first entry whose iid matches wins; the result is the face's address, face index times
    // one pointer past the record.
    if (vst3_uid_equal(iid, *kind.faces[i].iid)) {
      *obj = static_cast<char *>(object) + kind.faces[i].face * sizeof(void *);
      refcount_add(object_refcount(object, kind));
      return kResultOk;
    }
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32_t object_release(void *object, const object_kind &kind) {
  const int32_t count = refcount_release(object_refcount(object, kind));
  // Only the release that brings the count to 0 calls final_release.
  if (count == 0) kind.final_release(object);
  return uint32_t(count);
}
