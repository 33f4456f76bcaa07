// Reading finished frames back from the framebuffer the show draws into.
// Overlapped, each frame is read into one of a ring of pixel buffers while
// the next ones are drawn, and copied out a few frames later, when the copy
// no longer waits for the renderer. Serial, glReadPixels waits for the frame.
#pragma once
#include <GL/glew.h>

#include <cstdint>
#include <string>

constexpr int kReadbackRing = 3;

struct Readback {
  int width = 0, height = 0;
  bool overlapped = false;
  GLuint pbo[kReadbackRing] = {};
  int64_t held[kReadbackRing] = {-1, -1, -1};  // frame in each buffer, -1 when free
  int64_t issued = 0, collected = 0;            // frames read and copied out so far
  uint8_t* scratch = nullptr;                   // serial: the frame as GL gives it
};

// Checks that the frames can be read from the buffer the current draw
// framebuffer draws into and, when overlapped and pixel buffers exist,
// creates the ring.
bool readback_open(Readback& r, int width, int height, bool overlapped, std::string& error);
// Starts reading the frame just drawn, before the swap. Serial, the frame is
// complete in the scratch buffer on return.
bool readback_issue(Readback& r, int64_t frame, std::string& error);
// True when the ring holds no free buffer: collect before the next issue.
bool readback_full(const Readback& r);
bool readback_pending(const Readback& r);
// Copies the oldest frame read out to rgb (top row first) and frees its buffer.
bool readback_collect(Readback& r, int64_t& frame, uint8_t* rgb, std::string& error);
void readback_close(Readback& r);
