// The gamma filter over one 1280 × 720 frame, through channel rows and
// per-pixel colour and alpha setters as a host hands them over.
#include <benchmark/benchmark.h>

#include <vector>

#include "plugins/gamma/gamma_filter.h"
#include "sdk/host_access.h"

namespace {

// Times one gamma filter call over a whole frame held as four separate byte planes. The filter
// reads rows and writes pixels through static callbacks that find the frame by Frame::current,
// which must be set before process. Rows are handed out as pointers into the same planes that the
// setters write, so nothing is copied.
struct Frame {
  static const int kWidth = 1280, kHeight = 720;
  std::vector<unsigned char> channel[4];
  Frame() {
    for (int k = 0; k < 4; ++k) {
      channel[k].resize(static_cast<size_t>(kWidth) * kHeight);
      for (size_t i = 0; i < channel[k].size(); ++i)
        channel[k][i] = static_cast<unsigned char>((i * 7 + k * 31) & 255);
    }
  }
  // The frame being processed: the host's functions take no record.
  static Frame *current;
  static unsigned char *row(int buffer, int y) {
    // The buffer code is turned into a plane index by its distance from HOST_BUFFER_RED, so the
    // codes asked for must lie within 0 to 3 of it.
    return &current->channel[buffer - HOST_BUFFER_RED][static_cast<size_t>(y) * kWidth];
  }
  static void colour(int x, int y, unsigned char rgb[3]) {
    size_t i = static_cast<size_t>(y) * kWidth + x;
    for (int k = 0; k < 3; ++k) current->channel[k][i] = rgb[k];
  }
  static void alpha(int x, int y, unsigned char value) {
    current->channel[3][static_cast<size_t>(y) * kWidth + x] = value;
  }
};
Frame *Frame::current = nullptr;

void BM_GammaFilterFrame(benchmark::State &state) {
  Frame frame;
  HostFilterAccess access = {};
  access.width = Frame::kWidth;
  access.height = Frame::kHeight;
  Frame::current = &frame;
  access.get_byte_row = Frame::row;
  access.set_rgb = Frame::colour;
  access.set_alpha = Frame::alpha;
  GammaFilterInstance gamma;
  gamma.settings.scalingtype = static_cast<int>(state.range(0));
  // The range depends on the scaling type set just above: -2 to 0 for the logarithmic one, 0 to 1
  // otherwise.
  gamma.settings.minscale = gamma.settings.scalingtype == GAMMA_SCALE_LOG ? -2.0 : 0.0;
  gamma.settings.maxscale = gamma.settings.scalingtype == GAMMA_SCALE_LOG ? 0.0 : 1.0;
  for (auto _ : state) {
    gamma.process(&access);
    benchmark::DoNotOptimize(frame.channel[0].data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Frame::kWidth * Frame::kHeight);
}
BENCHMARK(BM_GammaFilterFrame)
    ->Arg(GAMMA_SCALE_POWER)
    ->Arg(GAMMA_SCALE_LOG)
    ->Unit(benchmark::kMillisecond);

}  // namespace
