// velquanta-wav OUT [--pcm16] [--envelopes FILE] [--plan]
// Renders the song and writes it as a 44,100 Hz stereo sound file in the
// format its extension names (.wav; .flac and .ogg where libsndfile writes
// them; "-" streams a WAV to standard output): 32-bit float WAV by default
// (exactly the rendered values), or with --pcm16 the 16-bit samples the demo
// plays. --envelopes also writes the envelope table as little-endian
// float32, 28,744 rows of 32. --plan prints on standard error how the render
// ran: the renderer, its lanes, cuts, records and threads.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "output_file.h"
#include "playback.h"
#include "progress.h"
#include "sound_file.h"
#include "stop_signals.h"
#include "synth.h"

namespace {

const char* const kUsage = "usage: velquanta-wav OUT.wav|OUT.flac|OUT.ogg|- [--pcm16] [--envelopes FILE] [--plan]";

struct Options {
  std::string sound;
  std::string envelopes;
  bool pcm16 = false;
  bool has_envelopes = false;
  bool plan = false;
};

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "velquanta-wav: %s\n", message.c_str());
  return status;
}

// Empty on success, else the one-line complaint.
std::string parse(int argc, char** argv, Options* o) {
  bool have_sound = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--pcm16") {
      o->pcm16 = true;
    } else if (a == "--plan") {
      o->plan = true;
    } else if (a == "--envelopes") {
      if (i + 1 >= argc) return "--envelopes needs a file name (" + std::string(kUsage) + ")";
      o->envelopes = argv[++i];
      o->has_envelopes = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option " + output_quoted(a) + " (" + kUsage + ")";
    } else if (!have_sound) {
      o->sound = a;
      have_sound = true;
    } else {
      return "more than one output file (" + std::string(kUsage) + ")";
    }
  }
  if (!have_sound || o->sound.empty()) return std::string("no output file given (") + kUsage + ")";
  if (o->has_envelopes && o->envelopes.empty()) return "--envelopes needs a file name (" + std::string(kUsage) + ")";
  return "";
}

bool write_sound(OutputFile* f, int format, const float* song, bool pcm16, std::string* error) {
  SoundOut s;
  if (!sound_open(&s, f, format, SYNTH_SONG_FRAMES, error)) return false;
  // In slices: the 16-bit copy never costs a second song's memory, and the
  // Vorbis encoder takes no more than it can hold at once.
  const sf_count_t slice = 65536;
  std::vector<int16_t> out(pcm16 ? slice * 2 : 0);
  for (sf_count_t start = 0; start < SYNTH_SONG_FRAMES; start += slice) {
    sf_count_t n = std::min<sf_count_t>(slice, SYNTH_SONG_FRAMES - start);
    const float* frames = song + 2 * start;
    if (pcm16) {
      for (sf_count_t i = 0; i < 2 * n; ++i) out[i] = pcm16_sample(frames[i]);
      if (!sound_write_short(&s, out.data(), n)) break;
    } else if (!sound_write_float(&s, frames, n)) {
      break;
    }
  }
  return sound_close(&s, error);
}

bool write_envelopes(OutputFile* f, std::string* error) {
  const int columns = SYNTH_ENVELOPE_COLUMNS;
  const int rows_per_slice = 1024;
  std::vector<unsigned char> bytes(static_cast<size_t>(rows_per_slice) * columns * 4);
  for (int first = 0; first < SYNTH_ENVELOPE_ROWS; first += rows_per_slice) {
    const int rows = std::min(rows_per_slice, SYNTH_ENVELOPE_ROWS - first);
    unsigned char* p = bytes.data();
    for (int r = first; r < first + rows; ++r)
      for (int c = 0; c < columns; ++c) {
        uint32_t bits;
        std::memcpy(&bits, &synth_envelope_buffer[r][c], 4);
        for (int b = 0; b < 4; ++b) *p++ = static_cast<unsigned char>(bits >> (8 * b));
      }
    if (!output_write(f, bytes.data(), static_cast<size_t>(p - bytes.data()))) {
      *error = output_failure(*f, errno);
      return false;
    }
  }
  return true;
}

const char* describe(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT: return "32-bit float";
    case SF_FORMAT_PCM_24: return "24-bit PCM";
    case SF_FORMAT_PCM_16: return "16-bit PCM";
    default: return "Ogg Vorbis";
  }
}

int run(const Options& o) {
  // Both outputs are looked at, told apart and claimed before the render, so
  // that a bad path fails at once and nothing is written over anything.
  OutputFile sound, envelopes;
  if (!output_look(&sound, o.sound)) return fail(2, output_failure(sound, errno));
  int format = 0;
  std::string error;
  if (!sound_format_for(sound, o.pcm16, &format, &error)) return fail(2, error);
  std::vector<const OutputFile*> all = {&sound};
  if (o.has_envelopes) {
    if (!output_look(&envelopes, o.envelopes)) return fail(2, output_failure(envelopes, errno));
    all.push_back(&envelopes);
  }
  if (!output_distinct(all, &error)) return fail(2, error);
  if (!output_open(&sound, o.sound)) return fail(2, output_failure(sound, errno));
  if (o.has_envelopes && !output_open(&envelopes, o.envelopes)) {
    int e = errno;
    output_discard(&sound);
    return fail(2, output_failure(envelopes, e));
  }

  std::vector<float> song;
  try {
    song.resize(static_cast<size_t>(SYNTH_SONG_FRAMES) * 2);
    Progress progress = progress_start("rendering", "tick", SYNTH_TICKS);
    progress_while(progress, [&song] { synth_render(song.data()); }, [] { return int64_t{synth_progress()}; });
  } catch (const std::bad_alloc&) {
    output_discard(&sound);
    output_discard(&envelopes);
    return fail(1, "not enough memory to render the song; nothing written to " + output_shown(o.sound));
  } catch (const std::exception& e) {
    output_discard(&sound);
    output_discard(&envelopes);
    return fail(1, std::string("cannot render the song (") + e.what() + "); nothing written to " + output_shown(o.sound));
  }
  if (o.plan) std::fputs(synth_plan_text(synth_last_plan).c_str(), stderr);

  bool ok = write_sound(&sound, format, song.data(), o.pcm16, &error);
  if (ok && o.has_envelopes) ok = write_envelopes(&envelopes, &error);
  if (ok) {
    // Both files, or a stop signal after both.
    stop_hold();
    if (!output_commit(&sound)) {
      ok = false;
      error = output_failure(sound, errno);
    } else if (o.has_envelopes && !output_commit(&envelopes)) {
      ok = false;
      error = output_failure(envelopes, errno);
    }
    stop_release();
  }
  if (!ok) {
    output_discard(&sound);
    output_discard(&envelopes);
    return fail(1, error);
  }
  std::fprintf(stderr, "wrote %s (%d frames, %s)%s%s\n", output_shown(o.sound).c_str(), SYNTH_SONG_FRAMES,
               describe(format), o.has_envelopes ? " and " : "", output_shown(o.envelopes).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n%s", kUsage,
                "  --pcm16           16-bit samples, as the demo plays them (default: 32-bit float)\n"
                "  --envelopes FILE  also the envelope table, little-endian float32, 32 a row\n"
                "  --plan            how the render ran, on standard error: the renderer, its lanes,\n"
                "                    cuts, records and threads\n");
    return 0;
  }
  Options o;
  std::string problem = parse(argc, argv, &o);
  if (!problem.empty()) return fail(2, problem);
  stop_signals_install();
  try {
    return run(o);
  } catch (const std::bad_alloc&) {
    // Short of memory while writing: the stop path removes the temporaries.
    fail(1, "not enough memory to write " + output_shown(o.sound));
    stop_exit(1);
  }
}
