// The frames' way out: a writer thread takes finished frames from a short
// queue and stores them (into the encoder's pipe, or as PNG files) while the
// main thread draws on. Serial, each frame is stored before the next is drawn.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Stores one frame (RGB, top row first); false with the reason in error.
using StoreFrame = bool (*)(void* target, int64_t frame, const uint8_t* rgb, std::string& error);

struct FrameWriter {
  StoreFrame store = nullptr;
  void* target = nullptr;
  bool threaded = false;
  std::vector<std::vector<uint8_t>> buffers;
  std::vector<int64_t> frame_of;  // per buffer
  std::deque<int> free_buffers, queued;
  std::mutex lock;
  std::condition_variable changed;
  bool closing = false;
  bool failed = false;
  std::string error;
  std::thread thread;
};

// depth: frames that may wait in the queue. Without a thread to be had it
// stores each frame as it is handed over.
void writer_start(FrameWriter& w, size_t frame_bytes, int depth, bool threaded, StoreFrame store, void* target);
// A buffer to fill with the next frame; waits while the queue is full.
// Returns -1 once storing has failed.
int writer_claim(FrameWriter& w);
uint8_t* writer_buffer(FrameWriter& w, int buffer);
// Hands the filled buffer over; false once storing has failed.
bool writer_submit(FrameWriter& w, int buffer, int64_t frame);
// Stores what is queued and ends the thread; false with the first failure.
bool writer_finish(FrameWriter& w, std::string& error);
