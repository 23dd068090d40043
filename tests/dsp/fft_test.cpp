/*
 * Checks the transform wrapper against a direct sum, then its behaviour when moved and when built
 * from several threads. A caller fills buffer(), calls forward() and reads the result from the
 * same buffer, so the input is overwritten.
 */
#include "dsp/fft.hpp"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>
#include <thread>
#include <vector>

#include "signals.hpp"

namespace koral {
namespace {

std::vector<std::complex<double>> naive_dft(const std::vector<IqSample>& x) {
  const std::size_t n = x.size();
  std::vector<std::complex<double>> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t t = 0; t < n; ++t) {
      // Reducing k * t modulo n first keeps the angle within one turn, where the double is most
      // accurate.
      const double a = -2.0 * std::numbers::pi * static_cast<double>(k * t % n) / n;
      out[k] += std::complex<double>(x[t]) * std::polar(1.0, a);
    }
  }
  return out;
}

TEST(Fft, IsTheForwardUnnormalisedTransform) {
  for (std::size_t n : {1u, 2u, 12u, 64u, 256u}) {
    const auto x = test::noise(n, 0.5, static_cast<unsigned>(n));
    Fft fft(n);
    ASSERT_EQ(fft.size(), n);
    std::copy(x.begin(), x.end(), fft.buffer().begin());
    fft.forward();
    const auto want = naive_dft(x);
    for (std::size_t k = 0; k < n; ++k) {
      // Nothing is divided by n, so the sums grow with the length, and the tolerance grows with
      // them.
      EXPECT_NEAR(fft.buffer()[k].real(), want[k].real(), 1e-4 * n) << n << " " << k;
      EXPECT_NEAR(fft.buffer()[k].imag(), want[k].imag(), 1e-4 * n) << n << " " << k;
    }
  }
}

TEST(Fft, StartsAtZeroAndSurvivesAMove) {
  Fft a(64);
  for (const IqSample& v : a.buffer()) ASSERT_EQ(v, IqSample{});
  // A tone at bin 5 gives 64 there: the moved-to transform keeps the plan and the buffer.
  const auto x = test::tone(64.0, 5.0, 1.0, 64);
  std::copy(x.begin(), x.end(), a.buffer().begin());
  Fft b(std::move(a));
  EXPECT_EQ(a.size(), 0u);  // NOLINT(bugprone-use-after-move): the moved-from state is defined
  // With size 0 this call must do nothing, and must not disturb the buffer that b now owns.
  a.forward();              // and harmless
  b.forward();
  EXPECT_NEAR(b.buffer()[5].real(), 64.0f, 1e-3f);
  Fft c(8);
  c = std::move(b);
  EXPECT_EQ(c.size(), 64u);
  EXPECT_NEAR(c.buffer()[5].real(), 64.0f, 1e-3f);
}

TEST(Fft, PlansFromManyThreadsAtOnce) {
  // The engine builds pipelines while other code may plan too; the planner must be guarded.
  std::vector<std::thread> threads;
  std::vector<int> good(6, 0);
  for (std::size_t t = 0; t < good.size(); ++t) {
    threads.emplace_back([t, &good] {
      for (int round = 0; round < 40; ++round) {
        // In any one round the six threads use six different lengths, from 128 to 4096, so
        // different plans are made side by side.
        const std::size_t n = std::size_t{128} << ((t + round) % 6);
        Fft fft(n);
        fft.buffer()[0] = 1.0f;
        fft.forward();
        // A single 1 at the start transforms to 1 in all bins, so the last bin shows whether the
        // plan worked. Each thread writes its own counter, which needs no lock.
        good[t] += fft.buffer()[n - 1] == IqSample(1.0f, 0.0f) ? 1 : 0;
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int g : good) EXPECT_EQ(g, 40);
}

}  // namespace
}  // namespace koral
