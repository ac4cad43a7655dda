// The connection point of the processor and the controller. They share
// nothing but what the host carries between them, so nothing travels through
// a connection: connect refuses null and accepts anything else, storing
// nothing; disconnect and notify do nothing.
#pragma once

#include "abi_connection_point.h"
#include "object_faces.h"

tresult connection_point_connect(void *self, void *other);
tresult connection_point_disconnect(void *self, void *other);
tresult connection_point_notify(void *self, void *message);

// The IConnectionPoint table of one face of one kind of object.
template <const object_kind &kind, int face>
constexpr IConnectionPointVtbl connection_point_vtbl = {
    object_unknown<kind, face>,
    connection_point_connect,
    connection_point_disconnect,
    connection_point_notify,
};
