// Where captured frames go: an ffmpeg process that encodes the video with
// the soundtrack, or numbered PNG files plus a WAV of the soundtrack. Every
// file is written as an OutputFile: under a temporary name, renamed when
// complete.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture_args.h"

bool find_on_path(const std::string& program);

// Encodes RGB frames through ffmpeg.
struct VideoEncoder {
  pid_t pid = -1;
  int pipe_fd = -1;
};
bool start_encoder(const CaptureArgs& args, const std::string& audio_path, const std::string& out_path,
                   VideoEncoder& encoder, std::string& error);
bool encode_frame(VideoEncoder& encoder, const std::vector<uint8_t>& rgb, std::string& error);
bool finish_encoder(VideoEncoder& encoder, std::string& error);

bool write_png(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height, std::string& error);
// Interleaved stereo 16-bit samples at 44,100 Hz, raw or as a WAV file.
bool write_raw_pcm(const std::string& path, const std::vector<int16_t>& pcm, std::string& error);
bool write_wav(const std::string& path, const std::vector<int16_t>& pcm, std::string& error);
