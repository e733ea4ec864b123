// Work over the rows of a frame, shared out over threads in bands handed
// out from a shared counter (so that the threads stay evenly busy), with
// progress reported on the calling thread.
#pragma once

#include <functional>

// Runs work(begin, end) for every band of `band` rows of [0, rows), each
// band taken by whichever of `threads` threads is free next (all on the
// calling thread, in order, when that is 1). Each row is worked on once, whatever the thread count.
// progress(rows_done, rows), when given, is called on the calling thread
// now and then, and once with every row done.
void run_row_bands(int rows, int threads, int band, const std::function<void(int, int)> &work,
                   const std::function<void(int, int)> &progress);
