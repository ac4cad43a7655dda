// process and flush allocate nothing: the instance linked into the test, so
// the allocation hooks see its own allocations.
#include <gtest/gtest.h>

#include "alloc_hooks.h"
#include "clap_test_host.h"
#include "descriptor.h"

TEST(clap_realtime, process_and_flush_allocate_nothing) {
  clap_test_host host;
  test_plugin p(&clap_skarrow_factory, host, 44100);
  ASSERT_TRUE(p.active);
  test_events events;
  for (uint32_t t = 0; t < 256; t += 16) events.value(t, test_param_ids[t / 16 % 6], double(t % 100));
  test_block block(256), in_place(256, true);
  block.process.in_events = &events.face;
  in_place.process.in_events = &events.face;
  const auto *params = p.extension<clap_plugin_params>(clap_ext_params);
  test_output_events out;
  p.plugin->process(p.plugin, &block.process);  // the first block may touch fresh stack pages, nothing else
  alloc_scope scope;
  for (int i = 0; i < 20; ++i) {
    p.plugin->process(p.plugin, &block.process);
    p.plugin->process(p.plugin, &in_place.process);
    params->flush(p.plugin, &events.face, &out.face);
  }
  EXPECT_EQ(scope.count(), 0);
}
