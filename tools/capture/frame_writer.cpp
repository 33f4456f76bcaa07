/*
 * Passes frames in order to a store function, on a thread of its own or directly in writer_submit.
 * The lock guards the queue and the counters both sides share. The first failure is kept and ends
 * all storing. Call writer_start first and writer_finish last.
 */
#include "frame_writer.h"

#include <system_error>

static void writer_loop(FrameWriter* w) {
  std::unique_lock<std::mutex> hold(w->lock);
  for (;;) {
    w->changed.wait(hold, [w] { return !w->queued.empty() || w->closing; });
    // Closing ends the loop only once the queue is empty.
    if (w->queued.empty()) return;
    FrameWriter::Item item = w->queued.front();
    w->queued.pop_front();
    if (!w->failed) {
      // Unlocked while storing, so that submitting can go on.
      hold.unlock();
      std::string error;
      bool ok = w->store(w->target, item.frame, item.rows, error);
      hold.lock();
      if (!ok) {
        w->failed = true;
        w->error = error;
      }
    }
    // Counted after a failure too, though nothing is stored.
    ++w->done;
    w->changed.notify_all();
  }
}

void writer_start(FrameWriter& w, bool threaded, StoreFrame store, void* target) {
  w.store = store;
  w.target = target;
  w.threaded = threaded;
  if (!threaded) return;
  try {
    w.thread = std::thread(writer_loop, &w);
  } catch (const std::system_error&) {
    // Without a thread, frames are stored in writer_submit.
    w.threaded = false;
  }
}

bool writer_submit(FrameWriter& w, const uint8_t* rows, int64_t frame) {
  if (!w.threaded) {
    std::string error;
    bool ok = w.failed || w.store(w.target, frame, rows, error);
    std::lock_guard<std::mutex> hold(w.lock);
    if (!ok && !w.failed) {
      w.failed = true;
      w.error = error;
    }
    ++w.handed;
    ++w.done;
    return !w.failed;
  }
  std::lock_guard<std::mutex> hold(w.lock);
  // Only the pointer is queued: rows must stay intact until done has counted this frame.
  w.queued.push_back({rows, frame});
  ++w.handed;
  w.changed.notify_all();
  return !w.failed;
}

bool writer_wait(FrameWriter& w, int64_t count) {
  std::unique_lock<std::mutex> hold(w.lock);
  w.changed.wait(hold, [&w, count] { return w.done >= count || w.failed; });
  return !w.failed;
}

bool writer_finish(FrameWriter& w, std::string& error) {
  {
    std::lock_guard<std::mutex> hold(w.lock);
    w.closing = true;
    w.changed.notify_all();
  }
  if (w.thread.joinable()) w.thread.join();
  // Read without the lock, as the thread has ended.
  if (w.failed) error = w.error;
  return !w.failed;
}
