#include "dsp/spectrum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "signals.hpp"

namespace koral {
namespace {

using Lines = std::vector<std::vector<float>>;

Lines run(Spectrum& s, std::span<const IqSample> samples) {
  Lines lines;
  spectrum_step(s, samples,
                [&](std::span<const float> l) { lines.emplace_back(l.begin(), l.end()); });
  return lines;
}

TEST(FftWindow, PeriodicShapeSumAndGain) {
  struct Case {
    WindowKind kind;
    std::size_t n;
    float sum;
    float gain_db;
  };
  for (const Case& c : {Case{WindowKind::BlackmanHarris, 4096, 1469.44f, 63.34f},
                        Case{WindowKind::Hann, 2048, 1024.0f, 60.21f}}) {
    const auto w = fft_window(c.kind, c.n);
    ASSERT_EQ(w.size(), c.n);
    EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0f), c.sum, 0.01f);
    // Periodic: the peak of 1 sits at n/2 and the window is symmetric about it.
    EXPECT_NEAR(w[c.n / 2], 1.0f, 1e-6f);
    for (std::size_t i = 1; i < c.n / 2; ++i) ASSERT_FLOAT_EQ(w[i], w[c.n - i]) << i;
    EXPECT_NEAR(spectrum_new(c.n, 100, c.kind).gain_db, c.gain_db, 0.005f);
  }
  const auto hann = fft_window(WindowKind::Hann, 4);
  EXPECT_EQ(hann, (std::vector<float>{0.0f, 0.5f, 1.0f, 0.5f}));
  EXPECT_NEAR(fft_window(WindowKind::BlackmanHarris, 16)[0], 0.00006f, 1e-7f);
}

TEST(FirLowpass, CentreNormalisationAndResponse) {
  const double fc = 0.1;
  const auto h = fir_lowpass(31, 15.0, fc);
  ASSERT_EQ(h.size(), 31u);
  EXPECT_DOUBLE_EQ(h[15], 2.0 * fc);  // the window is 1 in the middle
  for (std::size_t i = 0; i < 15; ++i) EXPECT_NEAR(h[i], h[30 - i], 1e-15) << i;
  EXPECT_NEAR(h[0], 0.0, 1e-15);  // the Blackman window ends at zero
  const double sum = std::accumulate(h.begin(), h.end(), 0.0);
  std::vector<double> unit(h.size());
  for (std::size_t i = 0; i < h.size(); ++i) unit[i] = h[i] / sum;
  EXPECT_NEAR(std::accumulate(unit.begin(), unit.end(), 0.0), 1.0, 1e-12);
  auto response = [&](double f) {
    std::complex<double> acc;
    for (std::size_t i = 0; i < unit.size(); ++i) {
      acc += unit[i] * std::polar(1.0, -2.0 * std::numbers::pi * f * static_cast<double>(i));
    }
    return std::abs(acc);
  };
  EXPECT_NEAR(response(0.02), 1.0, 0.01);
  EXPECT_NEAR(response(fc), 0.5, 0.05);  // a windowed sinc is 6 dB down at its cut-off
  EXPECT_LT(response(0.3), 1e-3);
  EXPECT_LT(response(0.45), 1e-3);
}

TEST(Spectrum, FullScaleToneOnABinReadsZeroDbAtItsPlace) {
  struct Case {
    WindowKind kind;
    std::size_t size;
    int bin;            // tone offset in bins from the centre
    std::size_t index;  // where it must land
    int lobe;           // the window's spectrum spans ±lobe bins
  };
  const Case cases[] = {
      {WindowKind::BlackmanHarris, 4096, 0, 2048, 3},
      {WindowKind::BlackmanHarris, 4096, 1024, 3072, 3},   // +fs/4
      {WindowKind::BlackmanHarris, 4096, -1024, 1024, 3},  // −fs/4
      {WindowKind::BlackmanHarris, 4096, 2047, 4095, 3},
      {WindowKind::Hann, 2048, 37, 1061, 1},
      {WindowKind::Hann, 2048, -1024, 0, 1},  // −fs/2 is the first bin
      {WindowKind::Hann, 256, -3, 125, 1},
  };
  for (const Case& c : cases) {
    const double fs = 96000.0;
    Spectrum s = spectrum_new(c.size, c.size, c.kind);
    const auto x = test::tone(fs, c.bin * fs / static_cast<double>(c.size), 1.0, c.size);
    const Lines lines = run(s, x);
    ASSERT_EQ(lines.size(), 1u);
    const auto& l = lines[0];
    EXPECT_NEAR(l[c.index], 0.0f, 0.01f) << c.bin;
    // The periodic window's spectrum is zero beyond its few bins: everything else is the
    // rounding floor, so a tone at the wrong place or a wrong rotation shows here.
    for (std::size_t i = 0; i < c.size; ++i) {
      const long d = static_cast<long>(i) - static_cast<long>(c.index);
      const long wrapped = std::min(std::labs(d), static_cast<long>(c.size) - std::labs(d));
      if (wrapped > c.lobe) {
        ASSERT_LT(l[i], -100.0f) << c.bin << " at " << i;
      }
    }
  }
}

TEST(Spectrum, ConstantAndSilence) {
  Spectrum s = spectrum_new(1024, 256, WindowKind::BlackmanHarris);
  // The first line comes after one hop, with the rest of the ring still zero.
  const Lines first = run(s, std::vector<IqSample>(256));
  ASSERT_EQ(first.size(), 1u);
  for (float v : first[0]) ASSERT_NEAR(v, -300.0f - s.gain_db, 0.01f);
  const Lines lines = run(s, std::vector<IqSample>(1024, IqSample(1.0f, 0.0f)));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NEAR(lines.back()[512], 0.0f, 0.01f);
}

// Power spectrum by the definition, in 64-bit, of the last `size` samples of `history`.
std::vector<double> reference_line(const std::vector<IqSample>& history, const Spectrum& s) {
  const std::size_t n = s.size;
  std::vector<std::complex<double>> win(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t at = history.size() - n + k;
    win[k] = std::complex<double>(history[at]) * static_cast<double>(s.window[k]);
  }
  std::vector<double> out(n);
  for (std::size_t l = 0; l < n; ++l) {
    const std::size_t bin = (n / 2 + l) % n;
    std::complex<double> acc;
    for (std::size_t t = 0; t < n; ++t) {
      acc += win[t] * std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(bin * t % n) /
                                          static_cast<double>(n));
    }
    out[l] = 10.0 * std::log10(std::norm(acc) + 1e-30) - s.gain_db;
  }
  return out;
}

TEST(Spectrum, EveryLineIsTheWindowedTransformOfTheLastSamples) {
  // A hop that does not divide the size, so that the oldest sample sits anywhere in the ring;
  // amplitudes over five decades, so that the levels cover a wide range.
  for (WindowKind kind : {WindowKind::Hann, WindowKind::BlackmanHarris}) {
    Spectrum s = spectrum_new(64, 23, kind);
    auto x = test::noise(276, 1.0, 3);  // 12 lines of 23
    for (std::size_t i = 0; i < x.size(); ++i) x[i] *= std::pow(10.0f, -2.5f * (i % 5) / 2.0f);
    std::vector<IqSample> history(64);  // the ring starts at zero
    std::size_t checked = 0;
    for (std::size_t i = 0; i < x.size(); i += 23) {
      history.insert(history.end(), x.begin() + static_cast<long>(i),
                     x.begin() + static_cast<long>(i + 23));
      const Lines lines = run(s, std::span(x).subspan(i, 23));
      ASSERT_EQ(lines.size(), 1u);
      const auto want = reference_line(history, s);
      for (std::size_t l = 0; l < 64; ++l) {
        ASSERT_NEAR(lines[0][l], want[l], 0.01) << "line " << i / 23 << " bin " << l;
      }
      ++checked;
    }
    EXPECT_EQ(checked, 12u);
  }
}

TEST(Spectrum, LinesFallEveryHopWhateverTheBlocks) {
  struct Case {
    std::vector<std::size_t> blocks;
    std::vector<std::size_t> lines_after_each;
  };
  // hop 10
  const Case cases[] = {
      {{0}, {0}},
      {{9, 0, 1}, {0, 0, 1}},
      {{30}, {3}},
      {{5, 10, 25, 1}, {0, 1, 3, 0}},
      {{3, 3, 3, 3, 3, 3, 3}, {0, 0, 0, 1, 0, 0, 1}},
      {{1, 19, 20, 1, 9}, {0, 2, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    Spectrum s = spectrum_new(32, 10, WindowKind::Hann);
    std::size_t at = 0;
    const auto x = test::noise(200, 0.1, 5);
    for (std::size_t b = 0; b < c.blocks.size(); ++b) {
      const Lines lines = run(s, std::span(x).subspan(at, c.blocks[b]));
      at += c.blocks[b];
      EXPECT_EQ(lines.size(), c.lines_after_each[b]) << "block " << b;
      EXPECT_EQ(s.since, at % 10);
      EXPECT_EQ(s.pos, at % 32);
    }
  }
}

TEST(Spectrum, BlockBoundariesDoNotChangeTheLines) {
  const auto x = test::noise(9600, 0.3, 11);
  Spectrum whole = spectrum_new(512, 240, WindowKind::BlackmanHarris);
  const Lines want = run(whole, x);
  ASSERT_EQ(want.size(), 40u);
  for (std::size_t piece : {1u, 7u, 239u, 240u, 241u, 1000u}) {
    Spectrum s = spectrum_new(512, 240, WindowKind::BlackmanHarris);
    Lines got;
    for (std::size_t at = 0; at < x.size(); at += piece) {
      const Lines part = run(s, std::span(x).subspan(at, std::min(piece, x.size() - at)));
      got.insert(got.end(), part.begin(), part.end());
    }
    EXPECT_EQ(got, want) << piece;
  }
}

TEST(Spectrum, WaterfallSinkWorksOnTheLineItself) {
  Spectrum s = spectrum_new(64, 16, WindowKind::Hann);
  const auto x = test::noise(64, 0.1, 2);
  std::vector<const float*> seen;
  spectrum_step(s, x, [&](std::span<const float> l) {
    EXPECT_EQ(l.size(), 64u);
    seen.push_back(l.data());
  });
  ASSERT_EQ(seen.size(), 4u);
  for (const float* p : seen) EXPECT_EQ(p, s.line.data());
}

TEST(Spectrum, NonFiniteSamplesLeaveNoTraceOnceOutOfTheRing) {
  Spectrum s = spectrum_new(128, 64, WindowKind::Hann);
  auto x = test::noise(384, 0.1, 9);
  x[10] = IqSample(std::nanf(""), 0.0f);
  x[20] = IqSample(std::numeric_limits<float>::infinity(), 0.0f);
  const Lines lines = run(s, x);
  ASSERT_EQ(lines.size(), 6u);
  // Lines 0 and 1 hold the bad samples: every bin is non-finite, never a made-up level.
  for (int i = 0; i < 2; ++i) {
    for (float v : lines[i]) ASSERT_FALSE(std::isfinite(v));
  }
  for (int i = 2; i < 6; ++i) {
    for (float v : lines[i]) ASSERT_TRUE(std::isfinite(v));
  }
}

}  // namespace
}  // namespace koral
