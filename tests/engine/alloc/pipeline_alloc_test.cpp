#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pipeline.hpp"
#include "engine/pipeline_signals.hpp"
#include "support/alloc/allocation_count.hpp"

namespace koral {
namespace {

// Once its decoders run, a block costs no allocation: not a row, a detection line, a Morse
// step, a decoded character or a detection. Only completed words (the call tracker's) and new
// decoders may allocate, and neither happens here: the carriers send characters without word
// gaps, and the pool is full.
TEST(ProcessBlock, AllocatesNothingOnceTheDecodersRun) {
  constexpr double FS = 96000;
  constexpr std::size_t BLOCK = 960;
  std::vector<IqSample> x = test::noise(BLOCK * 700, 0.002, 1);
  for (double hz : {-20000.0, 3000.0, 25000.0}) {
    test::add(x, test::keyed_tone(FS, hz, 0.02, std::string(60, 'E'), 25, x.size()));
  }
  Pipeline p = pipeline_new(FS, 7030000.0, 300.0f);
  EngineParams params = test::default_params(7030000.0 + 3000.0);
  params.max_decoders = 3;
  params.nb = true;
  AudioOutput output;
  IqBlock block;
  block.reserve(BLOCK);
  auto run = [&](std::size_t from, std::size_t to) {
    for (std::size_t b = from; b < to; ++b) {
      block.assign(x.begin() + static_cast<std::ptrdiff_t>(b * BLOCK),
                   x.begin() + static_cast<std::ptrdiff_t>((b + 1) * BLOCK));
      process_block(p, block, params, output);
    }
  };
  run(0, 200);
  ASSERT_EQ(p.decoders.size(), 3u);
  const std::size_t chars = p.decoders[1].text.size();
  const long before = test::allocation_count();
  run(200, 700);
  EXPECT_EQ(test::allocation_count() - before, 0);
  EXPECT_EQ(p.decoders.size(), 3u);
  EXPECT_GT(p.decoders[1].text.size(), chars + 20);  // characters kept coming
  EXPECT_EQ(p.decoders[1].calls.word_count, 0u);
}

}  // namespace
}  // namespace koral
