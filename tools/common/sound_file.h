// 44,100 Hz stereo sound files through libsndfile, written through an
// OutputFile. A file replaced by rename is written directly into its
// temporary; a device, a FIFO or standard output is encoded into memory
// first and written in one sequential pass, so that the header that
// libsndfile finishes at the end is right from the first byte on.
#pragma once
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "output_file.h"

// The libsndfile format for a looked-at output's extension (.wav, and .flac
// or .ogg where this libsndfile writes them; a device, FIFO or standard
// output without one gets a WAV), with 16-bit samples when pcm16, else the
// closest the format holds to the float samples. False with *error naming
// the file when the extension has no format here.
bool sound_format_for(const OutputFile& f, bool pcm16, int* format, std::string* error);

struct SoundOut {
  OutputFile* file = nullptr;
  SNDFILE* sf = nullptr;
  bool in_memory = false;
  std::vector<char> memory;  // the encoded file, when in_memory
  sf_count_t position = 0;
  sf_count_t length = 0;
  int error = 0;        // errno of the first failed write
  bool failed = false;  // a write did not take all its frames
};

// Starts the encoding into the open output. No PEAK chunk is written: it
// carries the time of writing, and two exports of the same song must be the
// same bytes.
bool sound_open(SoundOut* s, OutputFile* f, int format, sf_count_t frames_expected, std::string* error);
bool sound_write_float(SoundOut* s, const float* frames, sf_count_t count);
bool sound_write_short(SoundOut* s, const int16_t* frames, sf_count_t count);
// Finishes the file (header, and the pass from memory) and closes the
// encoder; the output itself is left for the caller to commit. False with
// *error naming the output's path and the reason.
bool sound_close(SoundOut* s, std::string* error);
