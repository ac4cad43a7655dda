/*
 * Runs audio through the engine block by block from three sources: a sound file read and written
 * through libsndfile, a headerless float file, and the built-in riff. channel_engines holds one
 * engine per channel, all set from the same values. It copies each channel of an interleaved block
 * into a scratch buffer, processes it there and copies it back. Each entry point reports progress
 * on stderr and returns 0, or 1 with a message. The two file renderers refuse an output that is
 * their input.
 */
#include "render_file.h"

#include "demo_riff.h"
#include "engine.h"
#include "float_modes.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// One engine per channel, all with the same settings.
struct channel_engines {
  std::vector<engine> engines;
  // Scratch space for one channel, sized to the block. process must never be given more frames
  // than the block this was built with.
  std::vector<float> channel;

  channel_engines(int channels, float rate, const float values[parameter_count], unsigned block)
      : engines(size_t(channels)), channel(block) {
    for (engine &e : engines) {
      engine_init(&e);
      for (int i = 0; i < parameter_count; ++i) engine_set_parameter(&e, i, values[i]);
      engine_set_sample_rate(&e, rate);
      engine_reset(&e);
    }
  }

  // Processes frames of interleaved samples in place.
  void process(float *interleaved, size_t frames) {
    const size_t channels = engines.size();
    // The value from float_modes_enter is handed back to float_modes_leave once, after every
    // channel of the block is done.
    uint32_t modes = float_modes_enter();
    for (size_t c = 0; c < channels; ++c) {
      // Gathers channel c. With 2 channels, frame f's sample sits at index 2f + c.
      for (size_t f = 0; f < frames; ++f) channel[f] = interleaved[f * channels + c];
      engine_process(&engines[c], channel.data(), channel.data(), uint32_t(frames));
      for (size_t f = 0; f < frames; ++f) interleaved[f * channels + c] = channel[f];
    }
    float_modes_leave(modes);
  }
};

// Compares device and inode, not path text, so another spelling of the same path is caught. Gives
// false when either stat fails, as for an output that does not exist yet.
bool same_file(const std::string &a, const std::string &b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A progress bar on a terminal, and the real-time factor at the end.
struct progress {
  using clock = std::chrono::steady_clock;
  clock::time_point start = clock::now();
  // Draws the bar only when stderr is a terminal. A redirected run gets only the final summary
  // line.
  bool shown = isatty(fileno(stderr));
  int last = -1;

  void update(double done, double total) {
    if (!shown || total <= 0) return;
    // Redraws only when the whole percent changes. At 50%, 50 * 40 / 100 = 20, so the first 20 of
    // the 40 cells are '#'.
    int percent = int(100 * done / total);
    if (percent == last) return;
    last = percent;
    char bar[41];
    for (int i = 0; i < 40; ++i) bar[i] = i < percent * 40 / 100 ? '#' : '.';
    bar[40] = 0;
    std::fprintf(stderr, "\r[%s] %3d%%", bar, percent);
  }

  void finish(double audio_seconds) {
    double elapsed = std::chrono::duration<double>(clock::now() - start).count();
    // Blanks the bar's columns only if a bar was drawn, so the summary starts at the line's
    // beginning.
    if (shown && last >= 0) std::fprintf(stderr, "\r%*s\r", 48, "");
    std::fprintf(stderr, "Rendered %.2f s of audio in %.2f s (%.1fx real time)\n", audio_seconds, elapsed,
                 elapsed > 0 ? audio_seconds / elapsed : 0.0);
  }
};

struct sndfile_closer {
  void operator()(SNDFILE *f) const { sf_close(f); }
};
using sndfile_ptr = std::unique_ptr<SNDFILE, sndfile_closer>;

// Always returns 1, so a caller can return fail(...) as its exit status.
int fail(std::string *error, const std::string &message) {
  *error = message;
  return 1;
}

}  // namespace

int render_sound_file(const render_options &o, std::string *error) {
  if (same_file(o.input_path, o.output_path))
    return fail(error, "OUT is the same file as IN; refusing to overwrite the input");
  // Zeroed because libsndfile takes format 0 on read as a request to detect the format from the
  // file.
  SF_INFO in_info{};
  sndfile_ptr in(sf_open(o.input_path.c_str(), SFM_READ, &in_info));
  if (!in) return fail(error, "cannot read " + o.input_path + ": " + sf_strerror(nullptr));

  // The output copies the input's rate, channels and container. frames is cleared because it holds
  // the input's length.
  SF_INFO out_info = in_info;
  out_info.frames = 0;
  // --float keeps the container bits and replaces only the sample subtype. sf_format_check then
  // rejects a container that cannot hold floats.
  if (o.float_output) out_info.format = (in_info.format & SF_FORMAT_TYPEMASK) | SF_FORMAT_FLOAT;
  if (!sf_format_check(&out_info)) {
    return fail(error, std::string("the format of ") + o.input_path +
                           (o.float_output ? " cannot hold 32-bit float samples" : " cannot be written"));
  }
  sndfile_ptr out(sf_open(o.output_path.c_str(), SFM_WRITE, &out_info));
  if (!out) return fail(error, "cannot write " + o.output_path + ": " + sf_strerror(nullptr));
  sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);  // integer formats clip instead of wrapping

  channel_engines engines(in_info.channels, float(in_info.samplerate), o.values, o.block);
  std::vector<float> buffer(size_t(o.block) * size_t(in_info.channels));
  progress bar;
  sf_count_t done = 0;
  for (;;) {
    // Reads up to one block. The last read may be short, and 0 or less ends the loop.
    sf_count_t frames = sf_readf_float(in.get(), buffer.data(), o.block);
    if (frames <= 0) break;
    engines.process(buffer.data(), size_t(frames));
    if (sf_writef_float(out.get(), buffer.data(), frames) != frames) {
      // Closes the output before unlinking it, so no partial file is left behind.
      out.reset();
      unlink(o.output_path.c_str());
      return fail(error, "cannot write " + o.output_path + ": the disk may be full");
    }
    done += frames;
    // in_info.frames is the length the input reports. update draws nothing when that is not
    // positive.
    bar.update(double(done), double(in_info.frames));
  }
  bar.finish(double(done) / in_info.samplerate);
  return 0;
}

int render_raw_file(const render_options &o, std::string *error) {
  if (same_file(o.input_path, o.output_path))
    return fail(error, "OUT is the same file as IN; refusing to overwrite the input");
  std::unique_ptr<FILE, int (*)(FILE *)> in(std::fopen(o.input_path.c_str(), "rb"), std::fclose);
  if (!in) return fail(error, "cannot read " + o.input_path);
  std::unique_ptr<FILE, int (*)(FILE *)> out(std::fopen(o.output_path.c_str(), "wb"), std::fclose);
  if (!out) return fail(error, "cannot write " + o.output_path);

  // The samples are little-endian 32-bit floats, as this machine's own.
  channel_engines engines(1, o.raw_rate, o.values, o.block);
  // Mono, so one float per frame.
  std::vector<float> buffer(o.block);
  progress bar;
  size_t done = 0;
  for (;;) {
    // Counts whole floats only, so trailing bytes that do not fill one float are never processed.
    size_t frames = std::fread(buffer.data(), sizeof(float), o.block, in.get());
    if (frames == 0) break;
    engines.process(buffer.data(), frames);
    // update is never called here, so only the summary line prints.
    if (std::fwrite(buffer.data(), sizeof(float), frames, out.get()) != frames) {
      return fail(error, "cannot write " + o.output_path);
    }
    done += frames;
  }
  // A zero count means end of file or a read error; ferror tells the two apart.
  if (std::ferror(in.get())) return fail(error, "cannot read " + o.input_path);
  // The fclose deleter's result is ignored, so this flush is where buffered write failures get
  // reported.
  if (std::fflush(out.get()) != 0) return fail(error, "cannot write " + o.output_path);
  bar.finish(double(done) / o.raw_rate);
  return 0;
}

// Renders the riff in memory at 48 kHz, processes it in place block by block, then writes it with
// one call.
int render_demo(const render_options &o, std::string *error) {
  const float rate = 48000;
  std::vector<float> riff = demo_riff(rate);
  SF_INFO info{};
  info.samplerate = int(rate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | (o.float_output ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
  sndfile_ptr out(sf_open(o.demo_path.c_str(), SFM_WRITE, &info));
  if (!out) return fail(error, "cannot write " + o.demo_path + ": " + sf_strerror(nullptr));
  sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  channel_engines engines(1, rate, o.values, o.block);
  progress bar;
  for (size_t at = 0; at < riff.size(); at += o.block) {
    // The last block is short. The riff is 48000 * 11 = 528000 frames, so 512-frame blocks end
    // with 528000 - 1031 * 512 = 128 frames.
    size_t frames = std::min<size_t>(o.block, riff.size() - at);
    engines.process(riff.data() + at, frames);
    bar.update(double(at + frames), double(riff.size()));
  }
  if (sf_writef_float(out.get(), riff.data(), sf_count_t(riff.size())) != sf_count_t(riff.size())) {
    return fail(error, "cannot write " + o.demo_path);
  }
  bar.finish(double(riff.size()) / rate);
  return 0;
}
