#include "host/render/row_bands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "host/platform/win32/thread_shim.h"

void run_row_bands(int rows, int threads, int band, const std::function<void(int, int)> &work,
                   const std::function<void(int, int)> &progress) {
  if (rows <= 0) return;
  threads = std::max(1, std::min(threads, rows));
  band = std::max(1, band);
  if (threads == 1) {
    for (int start = 0; start < rows; start += band) {
      int end = std::min(start + band, rows);
      work(start, end);
      if (progress) progress(end, rows);
    }
    return;
  }
  // Each thread takes the next band from a shared counter when it is done
  // with its last, so that a thread that meets cheap rows takes more of
  // them and none waits at the end for another's expensive band.
  std::atomic<int> next_band(0), rows_done(0);
  int running = threads;
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      const int bands = (rows - 1) / band + 1;
      for (int b = next_band++; b < bands; b = next_band++) {
        int start = b * band, end = std::min(start + band, rows);
        work(start, end);
        rows_done += end - start;
      }
      std::lock_guard<std::mutex> lock(mutex);
      --running;
      finished.notify_all();
    });
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (running > 0) {
      finished.wait_for(lock, std::chrono::milliseconds(100));
      if (progress && running > 0) progress(rows_done, rows);
    }
  }
  for (std::thread &thread : pool) thread.join();
  if (progress) progress(rows, rows);
}
