// The encoder: an ffmpeg process that takes the frames through a pipe and
// encodes the video with the soundtrack and the chapters of the range.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture_args.h"

bool find_on_path(const std::string& program);

// A private scratch file in $TMPDIR (or /tmp), removed on every way out.
struct ScratchFile {
  std::string path;
  int slot = -1;  // in the signal handler's list
};
bool scratch_create(ScratchFile& f, const char* stem, const std::string& contents, std::string& error);
void scratch_remove(ScratchFile& f);

// ffmpeg reading RGB frames from a pipe; its messages go to a scratch log
// so that a failure can be told in the user's terms.
struct VideoEncoder {
  pid_t pid = -1;
  int pipe_fd = -1;
  int64_t taken = 0;           // frames written whole into the pipe
  std::string user_path;       // the video as the user named it, as messages show it
  std::string written_path;    // what ffmpeg writes to: a temporary, or pipe:3 in place
  ScratchFile log;
};
struct EncoderInputs {
  ScratchFile audio, chapters;
};
// Scaled up, the encoder's work grows with the pixels and it is the slower
// half of a video capture, as VP9 is at any size; at the picture's own size
// H.264 and drawing are about as fast (drawing the slower in the first
// scenes, encoding in some later ones).
bool encoder_is_slower_half(const CaptureArgs& args);
// Where it is, the renderer's rasterising threads (llvmpipe's) are held to
// two fifths of the cores: each frame they rasterise in a burst on every
// core, which would take the encoder's cores from it again and again, while
// fewer of them still draw well ahead of it. The user's own LP_NUM_THREADS
// stands. Called before the show starts.
void share_cores_with_encoder(const CaptureArgs& args);

// ffmpeg for frames [first, end) of a capture, with the soundtrack and the
// chapters of the range as scratch files. It writes the file written_path
// names or, when that is empty, into out_fd as it stands (a device, a FIFO,
// a pipe), so that nothing but the user's own file is written.
bool start_video(const CaptureArgs& args, int64_t first, int64_t end, const std::string& written_path, int out_fd,
                 EncoderInputs& inputs, VideoEncoder& encoder, std::string& error);
void remove_inputs(EncoderInputs& inputs);
// One frame of RGB rows, top row first or, when bottom_up, bottom row first
// as GL reads them.
bool encode_frame(VideoEncoder& encoder, const uint8_t* rgb, bool bottom_up, std::string& error);
// Closes the pipe and waits for ffmpeg; false with what it said when it failed.
bool finish_encoder(VideoEncoder& encoder, std::string& error);

bool write_all(int fd, const void* data, size_t size);
