/*
 * Stateless connection handlers: connect refuses only a null peer, and the other two always
 * succeed.
 */
#include "connection_point.h"

tresult connection_point_connect(void *, void *other) { return other ? kResultOk : kInvalidArgument; }
tresult connection_point_disconnect(void *, void *) { return kResultOk; }
tresult connection_point_notify(void *, void *) { return kResultOk; }
