#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "host/render/row_bands.h"

namespace {

// Whatever the thread count and band size, every row is worked on exactly
// once, in bands of the size asked (the last one shorter), and the progress
// only rises and ends with every row done.
TEST(RowBands, EveryRowIsWorkedOnceOnAnyNumberOfThreads) {
  for (int rows : {1, 7, 90}) {
    for (int threads : {1, 3, 15, 200}) {
      for (int band : {1, 2, 8}) {
        std::unique_ptr<std::atomic<int>[]> worked(new std::atomic<int>[size_t(rows)]);
        for (int r = 0; r < rows; ++r) worked[size_t(r)] = 0;
        std::atomic<int> wrong_bands(0);
        std::vector<int> reports;
        run_row_bands(
            rows, threads, band,
            [&](int begin, int end) {
              if (begin % band != 0 || (end - begin != band && end != rows)) ++wrong_bands;
              for (int r = begin; r < end; ++r) ++worked[size_t(r)];
            },
            [&](int done, int total) {
              EXPECT_EQ(total, rows);
              reports.push_back(done);
            });
        for (int r = 0; r < rows; ++r)
          ASSERT_EQ(worked[size_t(r)], 1) << rows << " " << threads << " " << band << " " << r;
        EXPECT_EQ(wrong_bands, 0);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), rows);
        for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i], reports[i - 1]);
      }
    }
  }
}

}  // namespace
