// The video window under the load of a 16-channel recorder: 16 channels of 640 x 272 pictures at
// 25 pictures per second each (400 per second) through ShowFrame into a 640 x 448 window split in
// 16, on the raster path and on the OpenGL path. One iteration is one second of video, so the
// process time per iteration is the processor time one second of video costs ("cpu_share" is
// that time as a share of one core). The parts of the raster path are measured alone for the
// share of converting, stretching and drawing labels.
//
// The OpenGL path needs an X server with OpenGL (run under xvfb-run); without one it is skipped.
// It is forced there, as the viewer would choose raster on a software renderer. Pictures are
// given on the user-interface thread here, so each is drawn as it comes; in the viewer a worker
// hands them over and the same drawing runs on that thread's next turn.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <random>
#include <vector>

#include "codec/colour_convert.h"
#include "display/back_end.h"
#include "display/label_text.h"
#include "display/stretch.h"
#include "display/video_window.h"

namespace {

using namespace orvane;

constexpr int kWidth = 640, kHeight = 272, kChannels = 16, kPicturesPerSecond = 400;

std::vector<uint8_t> Picture() {
  std::vector<uint8_t> p(codec::PictureBytes(kWidth, kHeight));
  std::mt19937 rng(7);
  for (auto& b : p) b = static_cast<uint8_t>(rng());
  return p;
}

void ShowOneSecond(benchmark::State& state, bool openGl) {
  // Mesa's renderer under Xvfb is software: the viewer would not choose OpenGL there by itself.
  if (openGl) setenv("ORVANE_OPENGL", "force", 1);
  display::VideoWindow window;
  window.SetChannelCount(kChannels);
  window.SetSplit(16, 0);
  window.SetShowLabels(1);
  window.SetLabelFont(16, 0, 500, 0, "Arial");
  window.SetUseDirectDraw(openGl ? 1 : 0);
  window.Create(nullptr, {0, 0, 640, 448});
  if (openGl) {
    for (int i = 0; i < 2000 && !window.DirectDrawActive(); ++i) QCoreApplication::processEvents();
    if (!window.DirectDrawActive()) {
      state.SkipWithError("no OpenGL context (run under xvfb-run)");
      return;
    }
  }
  const auto picture = Picture();
  const stream::FrameTime time{2026, 12, 0, 13, 5, 20, 0, 0};
  int64_t offered = 0, shown = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPicturesPerSecond; ++i) {
      shown += window.ShowFrame(i % kChannels, time, picture.data(), kWidth, kHeight) ? 1 : 0;
      ++offered;
      // The user-interface thread gets its turn every 40 ms of video: it repaints then.
      if (i % kChannels == kChannels - 1) QCoreApplication::processEvents();
    }
  }
  state.counters["cpu_share"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["shown_per_offered"] =
      offered > 0 ? static_cast<double>(shown) / static_cast<double>(offered) : 0;
  state.SetItemsProcessed(offered);
}

void BM_ShowFrameRaster(benchmark::State& state) { ShowOneSecond(state, false); }
void BM_ShowFrameOpenGl(benchmark::State& state) { ShowOneSecond(state, true); }
BENCHMARK(BM_ShowFrameRaster)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ShowFrameOpenGl)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The raster path's parts, per picture.
void BM_RasterConvert(benchmark::State& state) {
  const auto picture = Picture();
  std::vector<uint8_t> rgb(kWidth * kHeight * 3);
  codec::BuildColourTables();
  for (auto _ : state) {
    codec::YuvToBgr24BottomUp(rgb.data(), picture.data(), kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RasterConvert)->Unit(benchmark::kMicrosecond);

void BM_RasterStretch(benchmark::State& state) {
  std::vector<uint8_t> rgb(kWidth * kHeight * 3, 90);
  QImage back(640, 448, QImage::Format_RGB32);
  const display::DestinationImage destination{back.bits(), 640, 448, static_cast<int>(back.bytesPerLine())};
  for (auto _ : state) {
    display::StretchToXrgb32({rgb.data(), kWidth, kHeight}, destination, {160, 112, 320, 224});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RasterStretch)->Unit(benchmark::kMicrosecond);

void BM_RasterLabel(benchmark::State& state) {
  QImage back(640, 448, QImage::Format_RGB32);
  back.fill(Qt::darkGray);
  QFont font("Arial");
  font.setPixelSize(16);
  font.setWeight(static_cast<QFont::Weight>(500));
  const display::LabelStyle style{font, QColor(5, 5, 5), QColor(255, 255, 128)};
  const stream::FrameTime time{2026, 12, 0, 13, 5, 20, 0, 0};
  // The window makes a label's text once a second; drawing it is the cost of every picture.
  const QString text =
      QString::fromLocal8Bit(display::LabelText(4, time, true, true, "%Y/%m/%d %H:%M:%S").c_str());
  for (auto _ : state) {
    QPainter painter(&back);
    display::PaintLabel(painter, 164, 114, text, style);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RasterLabel)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // A display (xvfb-run) gives the OpenGL path; without one Qt's offscreen platform draws raster.
  if (std::getenv("DISPLAY") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
