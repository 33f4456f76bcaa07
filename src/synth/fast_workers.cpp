// The workers: each takes ready lanes a tick at a time under one lock, and
// with none ready watches for one a while, then sleeps.
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>

#include "fast_render.h"

namespace syn_fast {

// How long a worker with no ready lane watches for one before it sleeps: a
// tick of a lane takes a few hundred microseconds, and a thread that sleeps
// waits to be woken, on a busy machine behind other work.
constexpr std::chrono::microseconds kWatch{1000};

inline void syn_cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Under the lock: a lane can take its next tick when the lanes it needs
// have done it and every reader has taken what it left in that ring slot.
bool ready(const Work& w, int l) {
  const Lane& lane = w.lane[l];
  int t = lane.done;
  if (lane.taken || t == w.song->ticks) return false;
  for (int n = 0; n < lane.need_count; ++n)
    if (w.lane[lane.needs[n]].done <= t) return false;
  for (int r = 0; r < lane.reader_count; ++r)
    if (t - w.lane[lane.readers[r]].done >= lane.ring) return false;
  return true;
}

// The lane that writes the soundtrack whenever it can (it waits for all
// others), else the draw lane (noise lanes wait for it), else the ready lane
// with the most work left, which would end last: first among the lanes that
// worker `me` ran last, whose state its core still holds.
int pick_lane(const Work& w, int me) {
  if (ready(w, w.output_lane)) return w.output_lane;
  int pick = -1;
  double most = 0.0;
  bool own = false;
  for (int l = 0; l < w.lanes; ++l) {
    if (!ready(w, l)) continue;
    if (w.lane[l].kind == SYNTH_LANE_DRAWS) return l;
    const bool mine = w.lane[l].worker == me;
    if (own && !mine) continue;
    double left = w.lane[l].cost * (w.song->ticks - w.lane[l].done);
    if (pick < 0 || (mine && !own) || left > most) {
      pick = l;
      most = left;
      own = mine;
    }
  }
  return pick;
}

// The lane that writes the soundtrack would otherwise meet a page fault
// every 512 frames, some 40 ms in all on the lane that ends last. A worker
// with nothing to do has the system put the next chunk of those pages in
// place instead, ahead of that lane, which leaves what they hold as it is.
constexpr size_t kChunkBytes = 64u << 10;

uintptr_t first_whole_page(const Work& w) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return (reinterpret_cast<uintptr_t>(w.buffer) + page - 1) & ~(page - 1);
}

void plan_populate(Work& w) {
  const uintptr_t end = reinterpret_cast<uintptr_t>(w.buffer + 2 * static_cast<size_t>(w.last_frame + 1));
  const uintptr_t from = first_whole_page(w);
  w.chunks = end > from ? (end - from) / kChunkBytes : 0;
}

// False when no chunk is left (or the system cannot do it).
bool populate_next(Work& w) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  if (w.populated.load(std::memory_order_relaxed) >= w.chunks) return false;
  const size_t c = w.populated.fetch_add(1, std::memory_order_relaxed);
  if (c >= w.chunks) return false;
  if (madvise(reinterpret_cast<void*>(first_whole_page(w) + c * kChunkBytes), kChunkBytes, MADV_POPULATE_WRITE) != 0)
    w.populated.store(w.chunks, std::memory_order_relaxed);
  return true;
#else
  (void)w;
  return false;
#endif
}

// A worker (number `me`) takes ready lanes a tick at a time until the
// soundtrack is written; with none ready it waits until a tick ends
// somewhere. Taking and letting go of a lane under the lock hands its state
// from one thread to the next.
void worker(Work& w, int me) {
  std::unique_lock<std::mutex> hold(w.lock);
  while (!w.finished) {
    int l = pick_lane(w, me);
    if (l < 0) {
      // Some lane ends a tick every few dozen microseconds: a short watch on
      // the count of ticks finds the next ready lane sooner than a sleep and
      // a wake-up, which take longer than that on a busy machine.
      const uint64_t seen = w.ticks_done.load(std::memory_order_relaxed);
      hold.unlock();
      const auto until = std::chrono::steady_clock::now() + kWatch;
      while (w.ticks_done.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until)
        if (!populate_next(w)) syn_cpu_relax();
      hold.lock();
      if (w.ticks_done.load(std::memory_order_relaxed) == seen && !w.finished) {
        ++w.sleeping;
        w.wake.wait(hold);
        --w.sleeping;
      }
      continue;
    }
    Lane& lane = w.lane[l];
    lane.taken = true;
    lane.worker = me;
    int t = lane.done;
    hold.unlock();
    run_tick(w, l, t);
    hold.lock();
    lane.taken = false;
    lane.done = t + 1;
    w.ticks_done.fetch_add(1, std::memory_order_release);
    if (l == w.output_lane && lane.done == w.song->ticks) {
      w.finished = true;
      w.wake.notify_all();
      return;
    }
    // One sleeper for every lane this tick made ready, beyond the one this
    // thread takes next; with none asleep (one thread, or all watching) the
    // lock is let go at once.
    if (w.sleeping == 0) continue;
    int ready_lanes = 0;
    for (int k = 0; k < w.lanes; ++k) ready_lanes += ready(w, k) ? 1 : 0;
    for (int k = 1; k < std::min(ready_lanes, w.sleeping + 1); ++k) w.wake.notify_one();
  }
}

}  // namespace syn_fast
