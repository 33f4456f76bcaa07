// The capture's three stages and the whole, side by side in one run, in
// frames of the range a second (with --from, the frames before it are drawn
// first, as in a capture, and left out of the rates):
//   render     every frame drawn (the window shows ten a second, as in a
//              capture), nothing read back;
//   read-back  the same with each frame read back and handed to the
//              writer, which throws it away (keeping a sample for encode);
//   encode     ffmpeg alone with the capture's own settings, fed real frames
//              of the range from memory;
//   whole      the capture itself, overlapped, and serial for comparison.
// The overlapped capture should reach 90 % of its slower stage.
//
//   bench_capture [--size WxH] [--fps RATE] [--from S] [--to S] [--lossless]
// (needs DISPLAY and ffmpeg; defaults: 1024x768, 60 fps, 0 to 30 s)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "capture_args.h"
#include "outputs.h"
#include "pipeline.h"
#include "show.h"

namespace {

using Clock = std::chrono::steady_clock;

// Processor time of this process and its waited-for children, in seconds.
double cpu_seconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage u{};
    getrusage(who, &u);
    total += u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

struct Rate {
  double frames_per_second = 0;
  double cpu_ms_per_frame = 0;  // processor time a frame costs, over all threads
  PhaseTimes phases;            // of the render thread
  double pipe_ms_per_frame = 0;
  int64_t frames = 0;
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool throw_away(void*, int64_t, const uint8_t*, std::string&) { return true; }

// Time the writer spends putting frames into the pipe: near the whole run
// when the encoder is the slower half (the pipe is full), small when it waits
// for frames.
double pipe_seconds = 0;

bool to_encoder(void* target, int64_t, const uint8_t* rows, std::string& error) {
  Clock::time_point start = Clock::now();
  bool ok = encode_frame(*static_cast<VideoEncoder*>(target), rows, true, error);
  pipe_seconds += seconds_since(start);
  return ok;
}

// Blocks of consecutive frames spread over the range, the encoder's food.
struct Sample {
  std::vector<std::vector<uint8_t>> frames;
  int64_t block = 30, blocks = 4, first = 0, end = 0;
  size_t next = 0;
};

// Kept top row first, as the encoder takes them.
bool keep_sample(void* target, int64_t k, const uint8_t* rows, std::string&) {
  Sample& s = *static_cast<Sample*>(target);
  const int64_t stride = (s.end - s.first) / s.blocks;
  int64_t in_block = (k - s.first) % stride;
  if (in_block < s.block && s.next < s.frames.size()) {
    std::vector<uint8_t>& kept = s.frames[s.next++];
    const size_t row = static_cast<size_t>(kCaptureWidth) * 3;
    for (int y = 0; y < kCaptureHeight; ++y)
      std::copy_n(rows + (kCaptureHeight - 1 - y) * row, row, kept.begin() + y * row);
  }
  return true;
}

// Times a stage from now, for the frames of the range: the pre-roll before
// them, when there is one, is left out.
struct Timing {
  Clock::time_point start = Clock::now();
  double cpu = cpu_seconds();
  Rate of(int64_t frames, const PhaseTimes& run = {}) const {
    Rate r;
    r.frames_per_second = frames / (seconds_since(start) - run.preroll);
    r.cpu_ms_per_frame = (cpu_seconds() - cpu - run.preroll_cpu) * 1000 / frames;
    return r;
  }
};

Rate frames_rate(const CaptureArgs& args, int64_t first, int64_t end, bool serial, bool read_back, StoreFrame store,
                void* target) {
  FrameRun run;
  run.rate = args.fps;
  run.first = first;
  run.end = end;
  run.serial = serial;
  run.read_back = read_back;
  run.store = store;
  run.target = target;
  PhaseTimes phases;
  run.phases = &phases;
  std::string error;
  Timing timing;
  if (run_frames(run, error) != RunEnd::done) {
    fprintf(stderr, "bench_capture: %s\n", error.c_str());
    return {};
  }
  Rate rate = timing.of(end - first, phases);
  rate.phases = phases;
  rate.frames = end - first;
  return rate;
}

// A capture into a scratch video: the whole, or ffmpeg alone fed the sample.
Rate encoder_rate(const CaptureArgs& args, int64_t first, int64_t end, const Sample* sample, bool serial) {
  const char* dir = getenv("TMPDIR");
  std::string out = std::string(dir && *dir ? dir : "/tmp") + "/bench_capture-" + std::to_string(getpid()) + ".mkv";
  CaptureArgs a = args;
  a.out = out;
  EncoderInputs inputs;
  VideoEncoder encoder;
  std::string error;
  Rate rate;
  Timing timing;
  if (!start_video(a, first, end, out, -1, inputs, encoder, error)) {
    fprintf(stderr, "bench_capture: %s\n", error.c_str());
    return rate;
  }
  if (sample) {
    // Forward and back through each block in turn, so the motion stays that
    // of the show.
    const int64_t frames = end - first;
    bool ok = true;
    for (int64_t i = 0; i < frames && ok; ++i) {
      int64_t lap = i / (2 * sample->block), at = i % (2 * sample->block);
      int64_t block = lap % sample->blocks;
      int64_t in_block = at < sample->block ? at : 2 * sample->block - 1 - at;
      ok = encode_frame(encoder, sample->frames[block * sample->block + in_block].data(), false, error);
    }
    bool finished = finish_encoder(encoder, error);
    if (ok && finished) rate = timing.of(frames);
  } else {
    pipe_seconds = 0;
    Rate drawn = frames_rate(a, first, end, serial, true, to_encoder, &encoder);
    bool finished = finish_encoder(encoder, error);
    // The whole counts until ffmpeg has written the last frame.
    if (drawn.frames_per_second > 0 && finished) {
      rate = timing.of(end - first, drawn.phases);
      rate.phases = drawn.phases;
      rate.frames = end - first;
      rate.pipe_ms_per_frame = pipe_seconds * 1000 / (end - first);
    }
  }
  if (rate.frames_per_second == 0) fprintf(stderr, "bench_capture: %s\n", error.c_str());
  remove_inputs(inputs);
  unlink(out.c_str());
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  CaptureArgs args;
  args.to = 30;
  std::vector<char*> pass{argv[0]};
  for (int i = 1; i < argc; ++i) pass.push_back(argv[i]);
  std::string error;
  if (!parse_capture_args(static_cast<int>(pass.size()), pass.data(), args, error)) {
    fprintf(stderr, "bench_capture: %s\nusage: bench_capture [--size WxH] [--fps RATE] [--from S] [--to S] [--lossless]\n",
            error.c_str());
    return 2;
  }
  share_cores_with_encoder(args);
  if (start_show(error) != ShowStart::ready) {
    fprintf(stderr, "bench_capture: %s\n", error.c_str());
    return 1;
  }
  const int64_t first = first_frame(args.from, args.fps), end = end_frame(args.to, args.fps);
  const size_t frame_bytes = static_cast<size_t>(kCaptureWidth) * kCaptureHeight * 3;

  Sample sample;
  sample.first = first;
  sample.end = end;
  sample.blocks = std::min<int64_t>(4, std::max<int64_t>(1, (end - first) / sample.block));
  sample.frames.assign(static_cast<size_t>(sample.blocks * sample.block), std::vector<uint8_t>(frame_bytes));

  const Rate render = frames_rate(args, first, end, false, false, throw_away, nullptr);
  const Rate readback = frames_rate(args, first, end, false, true, keep_sample, &sample);
  const Rate encode = encoder_rate(args, first, end, &sample, false);
  const Rate whole = encoder_rate(args, first, end, nullptr, false);
  const Rate serial = encoder_rate(args, first, end, nullptr, true);

  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  const unsigned cores = std::thread::hardware_concurrency();
  printf("capture of %lld frames (%lld drawn) at %lld/%lld fps, %dx%d %s; %u cores, load %.1f at the end\n",
         static_cast<long long>(end - first), static_cast<long long>(end), static_cast<long long>(args.fps.num),
         static_cast<long long>(args.fps.den), args.width, args.height, args.lossless ? "FFV1" : "H.264 CRF 12 medium",
         cores, load[0]);
  const double slower = std::min(readback.frames_per_second, encode.frames_per_second);
  auto line = [slower](const char* what, const Rate& r, bool whole_run) {
    printf("  %-46s %7.1f frames/s %7.1f ms of processor a frame", what, r.frames_per_second, r.cpu_ms_per_frame);
    if (whole_run) printf("  %.2f of the slower stage", slower > 0 ? r.frames_per_second / slower : 0.0);
    printf("\n");
  };
  line("render (drawn, ten a second shown)", render, false);
  line("render + read-back (encoder input thrown away)", readback, false);
  line("encode alone (ffmpeg fed from memory)", encode, false);
  line("whole capture, overlapped", whole, true);
  line("whole capture, serial", serial, true);
  // The render thread's frame, step by step, where it was timed.
  printf("  render thread, ms a frame: %44s\n", "draw  read  map  wait  swap  pipe");
  auto steps = [](const char* what, const Rate& r) {
    if (r.frames == 0) return;
    const double f = 1000.0 / r.frames;
    const PhaseTimes& p = r.phases;
    printf("    %-60s %5.2f %5.2f %4.2f %5.2f %5.2f %5.2f\n", what, p.draw * f, p.issue * f, p.collect * f, p.wait * f,
           p.swap * f, r.pipe_ms_per_frame);
  };
  steps("render", render);
  steps("render + read-back", readback);
  steps("whole, overlapped", whole);
  steps("whole, serial", serial);
  // Both halves run on all cores: together they can go no faster than the
  // machine has processor time for both.
  const double shared = cores * 1000.0 / (readback.cpu_ms_per_frame + encode.cpu_ms_per_frame);
  printf("  %-46s %7.1f frames/s\n", "bound by processor time (cores / both costs)", shared);
  return render.frames_per_second > 0 && readback.frames_per_second > 0 && encode.frames_per_second > 0 &&
                 whole.frames_per_second > 0 && serial.frames_per_second > 0
             ? 0
             : 1;
}
