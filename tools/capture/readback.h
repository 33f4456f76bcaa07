// Reading finished frames back from the framebuffer the show draws into.
// Overlapped, each frame is read into one of a ring of pixel buffers while
// the next ones are drawn, and mapped a few frames later, when mapping no
// longer waits for the renderer; the writer stores it straight from the
// mapped buffer, which is released once stored. Serial, glReadPixels waits
// for the frame.
#pragma once
#include <GL/glew.h>

#include <cstdint>
#include <string>

// Buffers: the ones being read, the ones waiting with the writer.
constexpr int kReadbackRing = 6;
// Frames drawn after a frame before it is mapped.
constexpr int kReadbackLag = 2;

struct Readback {
  int width = 0, height = 0;
  bool overlapped = false;
  GLuint pbo[kReadbackRing] = {};
  int64_t held[kReadbackRing] = {-1, -1, -1, -1, -1, -1};  // frame in each buffer, -1 when free
  int64_t issued = 0, collected = 0, released = 0;         // frames read, mapped, given back
  uint8_t* scratch = nullptr;                              // serial: the frame as GL gives it
};

// Checks that the frames can be read from the buffer the current draw
// framebuffer draws into and, when overlapped and pixel buffers exist,
// creates the ring.
bool readback_open(Readback& r, int width, int height, bool overlapped, std::string& error);
// Starts reading the frame just drawn, before the swap. Serial, the frame is
// complete in the scratch buffer on return.
bool readback_issue(Readback& r, int64_t frame, std::string& error);
// True when no buffer is free: release the oldest before the next issue.
bool readback_full(const Readback& r);
// True when the oldest frame read is due to be collected.
bool readback_due(const Readback& r);
bool readback_pending(const Readback& r);
// The oldest frame read and not yet collected: its RGB rows, bottom row
// first as GL gives them, stay readable (from any thread) until released.
bool readback_collect(Readback& r, int64_t& frame, const uint8_t*& rows, std::string& error);
// Gives the buffer of the oldest frame collected back to the ring.
bool readback_release(Readback& r, std::string& error);
void readback_close(Readback& r);
