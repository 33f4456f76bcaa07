// The frames' way out: a writer thread takes finished frames from a queue
// and stores them (into the encoder's pipe, or as PNG files) while the main
// thread draws on. Serial, each frame is stored as it is handed over.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// Stores one frame, RGB rows bottom row first as GL reads them; false with
// the reason in error.
using StoreFrame = bool (*)(void* target, int64_t frame, const uint8_t* rows, std::string& error);

struct FrameWriter {
  StoreFrame store = nullptr;
  void* target = nullptr;
  bool threaded = false;
  struct Item {
    const uint8_t* rows;
    int64_t frame;
  };
  std::deque<Item> queued;
  int64_t handed = 0, done = 0;  // frames handed over; of them, stored (or passed over after a failure)
  std::mutex lock;
  std::condition_variable changed;
  bool closing = false;
  bool failed = false;
  std::string error;
  std::thread thread;
};

// Without a thread to be had it stores each frame as it is handed over.
void writer_start(FrameWriter& w, bool threaded, StoreFrame store, void* target);
// Hands a frame over; its rows must stay as they are until writer_wait
// says it is done. False once storing has failed.
bool writer_submit(FrameWriter& w, const uint8_t* rows, int64_t frame);
// Waits until the first count frames handed over are done with; false once
// storing has failed.
bool writer_wait(FrameWriter& w, int64_t count);
// Stores what is queued and ends the thread; false with the first failure.
bool writer_finish(FrameWriter& w, std::string& error);
