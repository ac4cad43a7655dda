// The LV2 run step as a host sees it: blocks of 256, a 110 Hz sawtooth at
// -6 dBFS, through lilv, at 44.1, 48, 96 and 192 kHz. Each rate is timed
// settled (default controls) and with controls moving as an automation lane
// or an LFO moves them: before every run call the host sets the control to
// the next point of a triangle across its whole range and back, four times a
// second; one control alone, then all of them at once. Given several bundle
// folders (say, two builds of the module), it times them in turns within one
// run, so that their ratio means something on a busy machine; the peer
// GxFuzz (guitarix-lv2), where installed, runs beside them, settled and with
// its drive moving.
//
//   lv2_run_bench [bundle-folder ...]   (default: this build's bundle)
#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t block = 256;
constexpr double round_seconds = 4;  // of audio
constexpr int rounds = 9;
constexpr double lane_hz = 4;  // the moving control's sweeps up and down per second
constexpr double rates[] = {44100, 48000, 96000, 192000};
constexpr const char *skarrow_uri = "https://quenvar.com/plugins/skarrow";
constexpr const char *gxfuzz_uri = "http://guitarix.sourceforge.net/plugins/gx_fuzz_#fuzz_";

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

struct control {
  std::string symbol;
  uint32_t port;
  float min, max, fallback;
  bool stepped;  // toggled or integer: a host sends whole values
};

// One plug-in of one bundle (or of the system's LV2 path) at one rate.
struct subject {
  std::string label;
  LilvWorld *world = nullptr;
  const LilvPlugin *plugin = nullptr;
  LilvInstance *instance = nullptr;
  std::vector<control> controls;
  std::vector<float> values, outputs;  // control input and output ports
  std::vector<float> in, out;
  double phase = 0;  // of the lane
  size_t at = 0;     // in the signal
};

bool port_is(const LilvPlugin *p, const LilvPort *port, LilvWorld *w, const char *cls) {
  LilvNode *n = lilv_new_uri(w, cls);
  bool is = lilv_port_is_a(p, port, n);
  lilv_node_free(n);
  return is;
}

bool port_has(const LilvPlugin *p, const LilvPort *port, LilvWorld *w, const char *property) {
  LilvNode *n = lilv_new_uri(w, property);
  bool has = lilv_port_has_property(p, port, n);
  lilv_node_free(n);
  return has;
}

// Loads the plug-in uri from bundle (empty: the system's LV2 path) at rate
// and connects every port. Null when it is not there or will not start.
std::unique_ptr<subject> load(const std::string &bundle, const char *uri, const std::string &label,
                              double rate) {
  auto s = std::make_unique<subject>();
  s->label = label;
  s->world = lilv_world_new();
  if (bundle.empty()) {
    lilv_world_load_all(s->world);
  } else {
    char *absolute = realpath(bundle.c_str(), nullptr);  // a file URI needs the whole path
    std::string dir = "file://" + std::string(absolute ? absolute : bundle.c_str()) + "/";
    std::free(absolute);
    LilvNode *b = lilv_new_uri(s->world, dir.c_str());
    lilv_world_load_bundle(s->world, b);
    lilv_node_free(b);
  }
  LilvNode *id = lilv_new_uri(s->world, uri);
  s->plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(s->world), id);
  lilv_node_free(id);
  if (!s->plugin) return nullptr;
  s->instance = lilv_plugin_instantiate(s->plugin, rate, features);
  if (!s->instance) return nullptr;
  s->in.assign(block, 0.0f);
  s->out.assign(block, 0.0f);
  const uint32_t ports = lilv_plugin_get_num_ports(s->plugin);
  s->values.reserve(ports);
  s->outputs.assign(ports, 0.0f);
  for (uint32_t i = 0; i < ports; ++i) {
    const LilvPort *port = lilv_plugin_get_port_by_index(s->plugin, i);
    bool input = port_is(s->plugin, port, s->world, LV2_CORE__InputPort);
    if (port_is(s->plugin, port, s->world, LV2_CORE__AudioPort)) {
      lilv_instance_connect_port(s->instance, i, input ? s->in.data() : s->out.data());
    } else if (port_is(s->plugin, port, s->world, LV2_CORE__ControlPort) && input) {
      LilvNode *def = nullptr, *lo = nullptr, *hi = nullptr;
      lilv_port_get_range(s->plugin, port, &def, &lo, &hi);
      control c{lilv_node_as_string(lilv_port_get_symbol(s->plugin, port)),
                i,
                lo ? lilv_node_as_float(lo) : 0.0f,
                hi ? lilv_node_as_float(hi) : 1.0f,
                def ? lilv_node_as_float(def) : 0.0f,
                port_has(s->plugin, port, s->world, LV2_CORE__toggled) ||
                    port_has(s->plugin, port, s->world, LV2_CORE__integer)};
      lilv_node_free(def), lilv_node_free(lo), lilv_node_free(hi);
      s->controls.push_back(c);
      s->values.push_back(c.fallback);
      lilv_instance_connect_port(s->instance, i, &s->values.back());
    } else {
      lilv_instance_connect_port(s->instance, i, &s->outputs[i]);
    }
  }
  lilv_instance_activate(s->instance);
  return s;
}

void unload(subject &s) {
  lilv_instance_deactivate(s.instance);
  lilv_instance_free(s.instance);
  lilv_world_free(s.world);
}

// A case: which controls follow the lane (none: settled).
struct bench_case {
  std::string name;
  std::vector<std::string> moving;  // symbols; "*" for every control
};

bool moves(const bench_case &c, const control &k) {
  for (const std::string &m : c.moving)
    if (m == "*" || m == k.symbol) return true;
  return false;
}

double now_ns(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// One round of the sawtooth (which runs on across rounds): CPU ns per sample
// of the run calls, the lane's control updates included (a host's share too).
double run_round(subject &s, const bench_case &c, const std::vector<float> &signal, double rate) {
  const uint32_t blocks = uint32_t(round_seconds * rate) / block;
  for (size_t i = 0; i < s.controls.size(); ++i) s.values[i] = s.controls[i].fallback;
  double cpu = now_ns(CLOCK_THREAD_CPUTIME_ID);
  for (uint32_t b = 0; b < blocks; ++b) {
    std::copy_n(signal.begin() + long(s.at), block, s.in.begin());
    s.at = (s.at + block) % (signal.size() - block);
    s.phase += lane_hz * block / rate;
    if (s.phase >= 1) s.phase -= 1;
    const double up = s.phase < 0.5 ? 2 * s.phase : 2 - 2 * s.phase;
    for (size_t i = 0; i < s.controls.size(); ++i) {
      const control &k = s.controls[i];
      if (!moves(c, k)) continue;
      float v = float(k.min + (k.max - k.min) * up);
      s.values[i] = k.stepped ? float(int(v + 0.5f)) : v;
    }
    lilv_instance_run(s.instance, block);
  }
  return (now_ns(CLOCK_THREAD_CPUTIME_ID) - cpu) / (double(blocks) * block);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> bundles(argv + 1, argv + argc);
  if (bundles.empty()) bundles.push_back(SKARROW_LV2_BUNDLE_DIR);
  const bench_case skarrow_cases[] = {{"settled", {}},          {"drive", {"drive"}}, {"tone", {"tone"}},
                                      {"heat", {"heat"}},       {"mix", {"mix"}},     {"volume", {"volume"}},
                                      {"enabled", {"enabled"}}, {"all six", {"*"}}};
  const bench_case gxfuzz_cases[] = {{"settled", {}}, {"drive", {"DRIVE"}}};

  std::printf(
      "LV2 run, block %u, 110 Hz sawtooth at -6 dBFS, a moving control sweeps its range %g times a "
      "second;\nCPU ns per sample, median of %d rounds of %g s, all in turns; x: over the same module "
      "settled\n",
      block, lane_hz, rounds, round_seconds);
  for (double rate : rates) {
    std::vector<std::unique_ptr<subject>> modules;
    for (size_t i = 0; i < bundles.size(); ++i) {
      modules.push_back(load(bundles[i], skarrow_uri, "[" + std::to_string(i + 1) + "]", rate));
      if (!modules.back()) {
        std::fprintf(stderr, "cannot load %s from %s\n", skarrow_uri, bundles[i].c_str());
        return 1;
      }
    }
    std::unique_ptr<subject> peer = load("", gxfuzz_uri, "GxFuzz", rate);

    // Ten seconds of a 110 Hz sawtooth at -6 dBFS (0.501187 peak).
    std::vector<float> signal(size_t(rate) * 10);
    double phase = 0;
    for (float &x : signal) {
      x = float(0.501187 * (2 * phase - 1));
      phase += 110 / rate;
      if (phase >= 1) phase -= 1;
    }

    // by case, by subject (the modules, then the peer): one time a round
    std::vector<std::vector<std::vector<double>>> cpu(std::size(skarrow_cases),
                                                      std::vector<std::vector<double>>(modules.size() + 1));
    for (size_t c = 0; c < std::size(skarrow_cases); ++c) {
      const bench_case *peer_case = nullptr;
      for (const bench_case &g : gxfuzz_cases)
        if (g.name == skarrow_cases[c].name) peer_case = &g;
      if (!peer) peer_case = nullptr;
      for (auto &m : modules) run_round(*m, skarrow_cases[c], signal, rate);  // warm-up
      if (peer_case) run_round(*peer, *peer_case, signal, rate);
      for (int r = 0; r < rounds; ++r) {
        for (size_t m = 0; m < modules.size(); ++m)
          cpu[c][m].push_back(run_round(*modules[m], skarrow_cases[c], signal, rate));
        if (peer_case) cpu[c][modules.size()].push_back(run_round(*peer, *peer_case, signal, rate));
      }
    }

    std::printf("\n%.0f Hz\n%-10s", rate, "moving");
    for (auto &m : modules) std::printf(" %9s ns  x", m->label.c_str());
    if (peer) std::printf(" %9s ns  x", peer->label.c_str());
    std::printf("\n");
    for (size_t c = 0; c < std::size(skarrow_cases); ++c) {
      std::printf("%-10s", skarrow_cases[c].name.c_str());
      for (size_t m = 0; m < modules.size() + (peer ? 1 : 0); ++m) {
        if (cpu[c][m].empty()) continue;
        double t = median(cpu[c][m]), settled = median(cpu[0][m]);
        std::printf(" %12.1f %4.2f", t, t / settled);
      }
      std::printf("\n");
    }
    for (auto &m : modules) unload(*m);
    if (peer) unload(*peer);
  }
  std::printf("\n");
  for (size_t i = 0; i < bundles.size(); ++i) std::printf("[%zu] %s\n", i + 1, bundles[i].c_str());
  return 0;
}
