// velquanta-wav OUT.wav [--pcm16] [--envelopes FILE]
// Renders the song and writes it as a 44,100 Hz stereo WAV: 32-bit float
// by default (exactly the rendered values), or with --pcm16 the 16-bit
// samples the demo plays. --envelopes also writes the envelope table as
// little-endian float32, 28,744 rows of 32.
#include <sndfile.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "output_file.h"
#include "playback.h"
#include "progress.h"
#include "synth.h"

namespace {

const char* const kUsage = "usage: velquanta-wav OUT.wav [--pcm16] [--envelopes FILE]";

struct Options {
  std::string wav;
  std::string envelopes;
  bool pcm16 = false;
};

int fail(const std::string& message) {
  std::fprintf(stderr, "velquanta-wav: %s\n", message.c_str());
  return 2;
}

// Empty on success, else the one-line complaint.
std::string parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--pcm16") {
      o->pcm16 = true;
    } else if (a == "--envelopes") {
      if (i + 1 >= argc) return "--envelopes needs a file name (" + std::string(kUsage) + ")";
      o->envelopes = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option '" + a + "' (" + kUsage + ")";
    } else if (o->wav.empty()) {
      o->wav = a;
    } else {
      return "more than one output file (" + std::string(kUsage) + ")";
    }
  }
  if (o->wav.empty()) return std::string("no output file given (") + kUsage + ")";
  if (o->wav == o->envelopes) return "the WAV and the envelope table need different files";
  return "";
}

bool write_wav(OutputFile* f, const float* song, bool pcm16) {
  SF_INFO info{};
  info.samplerate = SYNTH_SAMPLE_RATE;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | (pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
  SNDFILE* sf = sf_open_fd(f->fd, SFM_WRITE, &info, SF_FALSE);
  if (sf == nullptr) return false;
  bool ok = true;
  if (pcm16) {
    // In slices, so that the 16-bit copy never costs a second song's memory.
    const sf_count_t slice = 65536;
    std::vector<int16_t> out(slice * 2);
    for (sf_count_t start = 0; ok && start < SYNTH_SONG_FRAMES; start += slice) {
      sf_count_t n = std::min<sf_count_t>(slice, SYNTH_SONG_FRAMES - start);
      for (sf_count_t i = 0; i < 2 * n; ++i) out[i] = pcm16_sample(song[2 * start + i]);
      ok = sf_writef_short(sf, out.data(), n) == n;
    }
  } else {
    ok = sf_writef_float(sf, song, SYNTH_SONG_FRAMES) == SYNTH_SONG_FRAMES;
  }
  return sf_close(sf) == 0 && ok;
}

bool write_envelopes(OutputFile* f) {
  std::FILE* out = fdopen(f->fd, "wb");
  if (out == nullptr) return false;
  f->fd = -1;  // the stream owns it now
  const int columns = SYNTH_ENVELOPE_COLUMNS;
  std::vector<unsigned char> row(columns * 4);
  bool ok = true;
  for (int r = 0; ok && r < SYNTH_ENVELOPE_ROWS; ++r) {
    for (int c = 0; c < columns; ++c) {
      uint32_t bits;
      std::memcpy(&bits, &synth_envelope_buffer[r][c], 4);
      for (int b = 0; b < 4; ++b) row[4 * c + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    ok = std::fwrite(row.data(), 1, row.size(), out) == row.size();
  }
  return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n", kUsage);
    return 0;
  }
  Options o;
  std::string problem = parse(argc, argv, &o);
  if (!problem.empty()) return fail(problem);

  // Claim both files before the render, so that a bad path fails at once.
  OutputFile wav, envelopes;
  if (!output_open(&wav, o.wav)) return fail("cannot write " + o.wav + ": " + std::strerror(errno));
  if (!o.envelopes.empty() && !output_open(&envelopes, o.envelopes)) {
    int e = errno;
    output_discard(&wav);
    return fail("cannot write " + o.envelopes + ": " + std::strerror(e));
  }

  std::vector<float> song(static_cast<size_t>(SYNTH_SONG_FRAMES) * 2);
  Progress progress = progress_start("rendering", "ticks", SYNTH_TICKS);
  progress_while(progress, [&song] { synth_render(song.data()); }, [] { return int64_t{synth_progress()}; });

  bool ok = write_wav(&wav, song.data(), o.pcm16);
  if (ok && !o.envelopes.empty()) ok = write_envelopes(&envelopes);
  if (ok) ok = output_commit(&wav) && (o.envelopes.empty() || output_commit(&envelopes));
  if (!ok) {
    int e = errno;
    output_discard(&wav);
    output_discard(&envelopes);
    return fail("writing the output failed: " + std::string(std::strerror(e)));
  }
  output_discard(&wav);  // closes what is left open; the files stay
  output_discard(&envelopes);
  std::fprintf(stderr, "wrote %s (%d frames, %s)%s%s\n", o.wav.c_str(), SYNTH_SONG_FRAMES,
               o.pcm16 ? "16-bit PCM" : "32-bit float", o.envelopes.empty() ? "" : " and ",
               o.envelopes.c_str());
  return 0;
}
