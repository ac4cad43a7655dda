// The LV2 run step as a host sees it: 48 kHz, blocks of 256, the default
// controls, a 110 Hz sawtooth at -6 dBFS, through lilv. Given several bundle
// folders (say, two builds of the module), it times them in turns within one
// run, so that their ratio means something on a busy machine.
//
//   lv2_run_bench [bundle-folder ...]   (default: this build's bundle)
#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr double rate = 48000;
constexpr uint32_t block = 256;
constexpr uint32_t blocks_per_round = 375;  // two seconds of audio
constexpr int rounds = 15;
constexpr const char *plugin_uri = "https://quenvar.com/plugins/skarrow";

std::vector<std::string> uris;

LV2_URID map_uri(LV2_URID_Map_Handle, const char *uri) {
  for (size_t i = 0; i < uris.size(); ++i)
    if (uris[i] == uri) return LV2_URID(i + 1);
  uris.emplace_back(uri);
  return LV2_URID(uris.size());
}

LV2_URID_Map map{nullptr, map_uri};
LV2_Feature map_feature{LV2_URID__map, &map};
const LV2_Feature *features[] = {&map_feature, nullptr};

struct loaded {
  std::string bundle;
  LilvWorld *world = nullptr;
  LilvInstance *instance = nullptr;
  float controls[6];
  std::vector<float> in, out;
  std::vector<double> wall_ns, cpu_ns;  // per sample, one entry a round
};

bool load(loaded &l) {
  l.world = lilv_world_new();
  std::string uri = "file://" + l.bundle + (l.bundle.back() == '/' ? "" : "/");
  LilvNode *bundle = lilv_new_uri(l.world, uri.c_str());
  lilv_world_load_bundle(l.world, bundle);
  lilv_node_free(bundle);
  LilvNode *id = lilv_new_uri(l.world, plugin_uri);
  const LilvPlugin *plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(l.world), id);
  lilv_node_free(id);
  if (!plugin) return false;
  l.instance = lilv_plugin_instantiate(plugin, rate, features);
  if (!l.instance) return false;
  l.in.assign(block, 0.0f);
  l.out.assign(block, 0.0f);
  lilv_instance_connect_port(l.instance, 0, l.in.data());
  lilv_instance_connect_port(l.instance, 1, l.out.data());
  for (uint32_t i = 0; i < 6; ++i) {
    LilvNode *def = nullptr;
    lilv_port_get_range(plugin, lilv_plugin_get_port_by_index(plugin, i + 2), &def, nullptr, nullptr);
    l.controls[i] = def ? lilv_node_as_float(def) : 0.0f;
    lilv_node_free(def);
    lilv_instance_connect_port(l.instance, i + 2, &l.controls[i]);
  }
  lilv_instance_activate(l.instance);
  return true;
}

double now_ns(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// One round: blocks_per_round blocks of the sawtooth, which runs on across
// rounds.
void run_round(loaded &l, const std::vector<float> &signal, size_t &at) {
  double wall = now_ns(CLOCK_MONOTONIC), cpu = now_ns(CLOCK_THREAD_CPUTIME_ID);
  for (uint32_t b = 0; b < blocks_per_round; ++b) {
    std::copy_n(signal.begin() + long(at), block, l.in.begin());
    at = (at + block) % (signal.size() - block);
    lilv_instance_run(l.instance, block);
  }
  const double samples = double(blocks_per_round) * block;
  l.wall_ns.push_back((now_ns(CLOCK_MONOTONIC) - wall) / samples);
  l.cpu_ns.push_back((now_ns(CLOCK_THREAD_CPUTIME_ID) - cpu) / samples);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> bundles(argv + 1, argv + argc);
  if (bundles.empty()) bundles.push_back(SKARROW_LV2_BUNDLE_DIR);
  std::vector<loaded> modules(bundles.size());
  for (size_t i = 0; i < bundles.size(); ++i) modules[i].bundle = bundles[i];
  for (loaded &l : modules) {
    if (!load(l)) {
      std::fprintf(stderr, "cannot load %s from %s\n", plugin_uri, l.bundle.c_str());
      return 1;
    }
  }
  // Ten seconds of a 110 Hz sawtooth at -6 dBFS (0.501187 peak).
  std::vector<float> signal(size_t(rate) * 10);
  double phase = 0;
  for (float &x : signal) {
    x = float(0.501187 * (2 * phase - 1));
    phase += 110 / rate;
    if (phase >= 1) phase -= 1;
  }
  std::vector<size_t> at(modules.size(), 0);
  for (size_t m = 0; m < modules.size(); ++m) run_round(modules[m], signal, at[m]);  // warm-up
  for (loaded &l : modules) l.wall_ns.clear(), l.cpu_ns.clear();
  for (int r = 0; r < rounds; ++r)
    for (size_t m = 0; m < modules.size(); ++m) run_round(modules[m], signal, at[m]);

  std::printf("LV2 run, %.0f Hz, block %u, default controls, 110 Hz sawtooth at -6 dBFS; median of %d rounds\n",
              rate, block, rounds);
  std::printf("%12s %12s %10s  %s\n", "ns/sample", "cpu ns", "vs first", "bundle");
  for (loaded &l : modules) {
    double cpu = median(l.cpu_ns);
    std::printf("%12.1f %12.1f %9.2fx  %s\n", median(l.wall_ns), cpu, median(modules[0].cpu_ns) / cpu,
                l.bundle.c_str());
  }
  for (loaded &l : modules) {
    lilv_instance_deactivate(l.instance);
    lilv_instance_free(l.instance);
    lilv_world_free(l.world);
  }
  return 0;
}
