#include "frame_writer.h"

#include <system_error>

static void writer_loop(FrameWriter* w) {
  std::unique_lock<std::mutex> hold(w->lock);
  for (;;) {
    w->changed.wait(hold, [w] { return !w->queued.empty() || w->closing; });
    if (w->queued.empty()) return;
    int buffer = w->queued.front();
    w->queued.pop_front();
    if (!w->failed) {
      hold.unlock();
      std::string error;
      bool ok = w->store(w->target, w->frame_of[buffer], w->buffers[buffer].data(), error);
      hold.lock();
      if (!ok) {
        w->failed = true;
        w->error = error;
      }
    }
    w->free_buffers.push_back(buffer);
    w->changed.notify_all();
  }
}

void writer_start(FrameWriter& w, size_t frame_bytes, int depth, bool threaded, StoreFrame store, void* target) {
  w.store = store;
  w.target = target;
  w.threaded = threaded;
  if (!threaded) depth = 1;
  w.buffers.assign(static_cast<size_t>(depth), std::vector<uint8_t>(frame_bytes));
  w.frame_of.assign(static_cast<size_t>(depth), -1);
  for (int i = 0; i < depth; ++i) w.free_buffers.push_back(i);
  if (!threaded) return;
  try {
    w.thread = std::thread(writer_loop, &w);
  } catch (const std::system_error&) {
    w.threaded = false;
  }
}

int writer_claim(FrameWriter& w) {
  std::unique_lock<std::mutex> hold(w.lock);
  w.changed.wait(hold, [&w] { return !w.free_buffers.empty() || w.failed; });
  if (w.failed) return -1;
  int buffer = w.free_buffers.front();
  w.free_buffers.pop_front();
  return buffer;
}

uint8_t* writer_buffer(FrameWriter& w, int buffer) { return w.buffers[buffer].data(); }

bool writer_submit(FrameWriter& w, int buffer, int64_t frame) {
  w.frame_of[buffer] = frame;
  if (!w.threaded) {
    std::string error;
    bool ok = w.store(w.target, frame, w.buffers[buffer].data(), error);
    std::lock_guard<std::mutex> hold(w.lock);
    if (!ok && !w.failed) {
      w.failed = true;
      w.error = error;
    }
    w.free_buffers.push_back(buffer);
    return !w.failed;
  }
  std::lock_guard<std::mutex> hold(w.lock);
  w.queued.push_back(buffer);
  w.changed.notify_all();
  return !w.failed;
}

bool writer_finish(FrameWriter& w, std::string& error) {
  {
    std::lock_guard<std::mutex> hold(w.lock);
    w.closing = true;
    w.changed.notify_all();
  }
  if (w.thread.joinable()) w.thread.join();
  if (w.failed) error = w.error;
  return !w.failed;
}
