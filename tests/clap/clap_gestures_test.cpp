// Page gestures as the editor hands them over (the editor's callbacks called
// directly, linked in): gesture-begin, value and gesture-end events from the
// next process or, after request_flush, from flush; every gesture the page
// still holds ends when the gui goes.
#include <gtest/gtest.h>

#include "clap_test_host.h"
#include "descriptor.h"
#include "editor.h"
#include "instance.h"

namespace {

struct seen {
  uint16_t type;
  clap_id id;
  double value;
  bool operator==(const seen &) const = default;
};

std::vector<seen> events_of(const test_output_events &out) {
  std::vector<seen> v;
  for (size_t i = 0; i < out.events.size(); ++i) {
    const clap_event_header *h = out.header(i);
    if (h->type == clap_event_type_param_value) {
      const auto *e = reinterpret_cast<const clap_event_param_value *>(h);
      v.push_back({h->type, e->param_id, e->value});
    } else {
      v.push_back({h->type, reinterpret_cast<const clap_event_param_gesture *>(h)->param_id, 0});
    }
  }
  return v;
}

constexpr uint16_t begin = clap_event_type_param_gesture_begin, value = clap_event_type_param_value,
                   end = clap_event_type_param_gesture_end;

TEST(clap_gestures, reach_the_host_from_process_and_from_flush) {
  clap_test_host host;
  test_plugin p(&clap_skarrow_factory, host, 48000);
  clap_instance *s = clap_instance_of(p.plugin);
  const clap_id drive = test_param_ids[0], bypass = test_param_ids[5];
  clap_gui_param_begin(s, 0, 50);
  clap_gui_param_set(s, 0, 60);
  clap_gui_param_set(s, 0, 150);  // clamped as a host value is
  clap_gui_param_end(s, 0, 70);
  clap_gui_param_set(s, 5, 1);
  clap_gui_param_set(s, 9, 1);  // no such parameter: dropped
  EXPECT_EQ(host.flush_requests, 5);
  test_output_events out;
  test_block block(32);
  block.process.out_events = &out.face;
  p.plugin->process(p.plugin, &block.process);
  EXPECT_EQ(events_of(out), (std::vector<seen>{{begin, drive, 0},
                                               {value, drive, 50},
                                               {value, drive, 60},
                                               {value, drive, 100},
                                               {value, drive, 70},
                                               {end, drive, 0},
                                               {value, bypass, 1}}));
  EXPECT_EQ(p.value(drive), 70);
  EXPECT_EQ(p.value(bypass), 1);

  // Not processing: the host flushes as asked.
  clap_gui_param_begin(s, 2, 10);
  test_output_events flushed;
  test_events none;
  p.extension<clap_plugin_params>(clap_ext_params)->flush(p.plugin, &none.face, &flushed.face);
  EXPECT_EQ(events_of(flushed),
            (std::vector<seen>{{begin, test_param_ids[2], 0}, {value, test_param_ids[2], 10}}));
  EXPECT_EQ(p.value(test_param_ids[2]), 10);
  // A second begin while held is the same gesture; the gui going ends it.
  clap_gui_param_begin(s, 2, 10);
  s->gui_created = 1;
  p.extension<clap_plugin_gui>(clap_ext_gui)->destroy(p.plugin);
  test_output_events after;
  p.extension<clap_plugin_params>(clap_ext_params)->flush(p.plugin, &none.face, &after.face);
  EXPECT_EQ(events_of(after), (std::vector<seen>{{end, test_param_ids[2], 0}}));
}

}  // namespace
