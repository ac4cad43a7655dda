/*
 * Hands a block's host parameter queues to the engine through the values handover; process calls
 * it once before and once after the block. values_handover_begin reports whether this call holds
 * the handover, and every take and the end call carry that flag. Each queue contributes one point,
 * converted from normalized to a snapped, clamped plain value.
 */
#include "parameter_conversion.h"
#include "processor.h"

void apply_parameter_changes(processor *p, const ProcessData *data, bool at_start) {
  const bool ours = values_handover_begin(&p->handover, &p->engine, p->host_values);
  IParameterChanges *changes = data->inputParameterChanges;
  if (changes) {
    const int32_t queues = changes->vtbl->getParameterCount(changes);
    for (int32_t q = 0; q < queues; ++q) {
      IParamValueQueue *queue = changes->vtbl->getParameterData(changes, q);
      if (!queue) continue;
      const int32_t points = queue->vtbl->getPointCount(queue);
      if (points <= 0) continue;
      int32_t offset = 0;
      ParamValue normalized = 0;
      // With points at offsets 0, 40 and 100, the start call reads offset 0 and the end call reads
      // offset 100.
      if (queue->vtbl->getPoint(queue, at_start ? 0 : points - 1, &offset, &normalized) != kResultOk)
        continue;
      // The first point applies before the block only at offset 0; the last
      // applies after it only past offset 0. Points between are dropped.
      if (at_start ? offset != 0 : offset <= 0) continue;
      const int index = parameter_index_of_id(queue->vtbl->getParameterId(queue));
      if (index < 0) continue;
      const double plain = parameter_snap_clamp(index, parameter_plain(index, normalized));
      // Only a changed value reaches the handover.
      if (plain == double(p->host_values[index])) continue;
      values_handover_take(&p->handover, &p->engine, ours, p->host_values, index, float(plain));
    }
  }
  values_handover_end(&p->handover, ours);
}
