#include "engine/pipeline.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/level_order.hpp"
#include "platform/saturate.hpp"

namespace koral {
namespace {

constexpr float DISPLAY_AVERAGING = 0.08f;
constexpr std::uint64_t FLOOR_PERIOD_ROWS = 10;
constexpr float FLOOR_TRACKING = 0.3f;

// Non-finite and absurdly large samples become 0 before anything keeps state from them: one
// NaN would otherwise turn every average, floor and gain NaN for the pipeline's life.
void clean_samples(std::span<IqSample> block) {
  for (IqSample& s : block) {
    const bool usable = std::fabs(s.real()) <= SAMPLE_LIMIT && std::fabs(s.imag()) <= SAMPLE_LIMIT;
    if (!usable) s = IqSample(0.0f, 0.0f);
  }
}

// The pixel coding with selects only, so that a row's loop runs in vector code (the branches of
// the saturating helpers would keep it scalar): a NaN fails the first comparison and gives 0, and
// the value is within 0..255 before the plain conversions truncate it.
inline std::uint8_t pixel_of(float db) {
  float x = 2.0f * (db + 150.0f);
  x = x > 0.0f ? x : 0.0f;
  x = x < 255.0f ? x : 255.0f;
  return static_cast<std::uint8_t>(static_cast<std::int32_t>(x));
}

// One waterfall line into a row of pixels, `prev` and `display`.
template <bool ANTICLICK>
void draw_line(const float* line, float* prev, float* display, std::uint8_t* row, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const float h = line[i];
    const float before = prev[i];
    // Only the pixel takes the minimum (NaN on one side gives the other side): a burst of one
    // line leaves no mark on the waterfall, while the display average and the next minimum see
    // the raw line.
    const float v = ANTICLICK ? ((before < h || h != h) ? before : h) : h;
    prev[i] = h;
    display[i] += (h - display[i]) * DISPLAY_AVERAGING;
    row[i] = pixel_of(v);
  }
}

void refresh_noise_floor(Pipeline& p, std::span<const float> line) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < line.size(); i += 4) p.floor_values[count++] = line[i];
  const float p30 = select_floor(std::span<float>(p.floor_values.data(), count), 3 * count / 10);
  p.noise_floor_db += (std::fmax(p30, NO_LEVEL_DB) - p.noise_floor_db) * FLOOR_TRACKING;
}

bool is_zero(IqSample s) { return s.real() == 0.0f && s.imag() == 0.0f; }

bool is_quiet(IqSample s, float amplitude) {
  return is_zero(s) || (std::fabs(s.real()) <= amplitude && std::fabs(s.imag()) <= amplitude);
}

// Brings the digital-silence counters up to the end of `piece`, which holds at most one hop.
void track_silence(Pipeline& p, std::span<const IqSample> piece, std::uint64_t hop) {
  const std::uint64_t window = p.detect.size;
  const float amplitude = p.quiet_amplitude;
  if (p.quiet_run == 0 && !is_quiet(piece.back(), amplitude)) {
    // No run goes on from before, and none of a hop fits before a sample that is not quiet.
    p.since_silence = std::min<std::uint64_t>(p.since_silence + piece.size(), window);
    return;
  }
  const auto longest_quiet = static_cast<std::uint64_t>(MAX_QUIET_SECONDS * p.sample_rate);
  for (const IqSample s : piece) {
    p.zero_run = is_zero(s) ? p.zero_run + 1 : 0;
    p.quiet_run = is_quiet(s, amplitude) ? p.quiet_run + 1 : 0;
    const bool silent = p.zero_run >= hop || (p.quiet_run >= hop && p.quiet_run <= longest_quiet);
    p.since_silence = silent ? 0 : std::min<std::uint64_t>(p.since_silence + 1, window);
  }
}

}  // namespace

std::span<std::uint8_t> PixelRows::add() {
  const std::size_t end = (count_ + 1) * width_;
  if (pixels_.size() < end) pixels_.resize(end);
  ++count_;
  return std::span<std::uint8_t>(pixels_).subspan(end - width_, width_);
}

std::size_t waterfall_size(double sample_rate) {
  std::size_t n = 256;
  while (sample_rate / 24.0 / 1.414 > static_cast<double>(n) && n < MAX_WATERFALL_SIZE) n *= 2;
  return n;
}

Pipeline pipeline_new(double sample_rate, double centre_hz, float filter_bw) {
  const std::size_t n = waterfall_size(sample_rate);
  const std::size_t m = n / 2;
  const std::size_t segments = (m + SEGMENT_BINS - 1) / SEGMENT_BINS;
  Pipeline p{
      .channel = audio_channel_new(sample_rate, filter_bw),
      .waterfall = spectrum_new(n, saturate_round<std::size_t>(sample_rate / 100.0),
                                WindowKind::BlackmanHarris),
      .detect = spectrum_new(m, saturate_round<std::size_t>(sample_rate / 200.0), WindowKind::Hann),
      .prev = std::vector<float>(n, NO_LEVEL_DB),
      .hold = std::vector<float>(m, NO_LEVEL_DB),
      .smooth = std::vector<float>(m, NO_LEVEL_DB),
      .rows = PixelRows(n),
      .display = std::vector<float>(n, NO_LEVEL_DB),
      .sample_rate = sample_rate,
      .centre_hz = centre_hz,
      .blanker = noise_blanker_new(sample_rate),
      .bins = m,
      .floor_values = std::vector<float>(n / 4),
      .segment_values = std::vector<float>(std::max(SEGMENT_BINS, segments)),
      .held_floors = std::vector<float>(segments, -std::numeric_limits<float>::infinity()),
      .taken = std::vector<std::uint8_t>(m),
      .history = std::vector<float>(HISTORY_LINES * m),
      .history_silent = std::vector<std::uint8_t>(HISTORY_LINES),
      .since_silence = m,
  };
  p.decoders.reserve(DECODER_CAPACITY);
  p.codes.reserve(8);
  return p;
}

std::uint8_t waterfall_pixel(float db) { return pixel_of(db); }

float select_floor(std::span<float> values, std::size_t k) { return nth_smallest(values, k); }

void waterfall_step(Pipeline& p, std::span<const IqSample> block, bool anticlick) {
  spectrum_step(p.waterfall, block, [&](std::span<const float> line) {
    const std::span<std::uint8_t> row = p.rows.add();
    if (anticlick) {
      draw_line<true>(line.data(), p.prev.data(), p.display.data(), row.data(), line.size());
    } else {
      draw_line<false>(line.data(), p.prev.data(), p.display.data(), row.data(), line.size());
    }
    ++p.row_count;
    if (p.row_count % FLOOR_PERIOD_ROWS == 0) refresh_noise_floor(p, line);
  });
}

void process_block(Pipeline& p, IqBlock& block, const EngineParams& params, AudioOutput& output) {
  clean_samples(block);
  if (params.nb) noise_blanker_step(p.blanker, block);

  p.audio.clear();
  const double offset = params.rx_hz - p.centre_hz;
  audio_channel_step(p.channel, block, offset, params.filter_bw, params.pitch, p.audio);
  push_audio(output, AudioPush{.samples = p.audio,
                               .channel_rate = p.channel.out_rate,
                               .volume = params.volume,
                               .preroll = p.preroll_samples != 0,
                               .mute = params.mute});

  p.rows.clear();
  waterfall_step(p, block, params.anticlick);

  const double bins = static_cast<double>(p.bins);
  const double rx_bin =
      std::round(offset / (p.sample_rate / bins) + static_cast<double>(p.bins / 2));
  const bool rx_in_band = rx_bin >= 0.0 && rx_bin < bins;  // false for NaN too
  const auto r = saturate_trunc<std::size_t>(rx_bin);
  // The block goes to the detection spectrum in pieces that end where its lines end, so that
  // each line knows whether its window held digital silence.
  const std::uint64_t hop = std::max<std::uint64_t>(p.detect.hop, 1);
  std::span<const IqSample> rest(block);
  while (!rest.empty()) {
    const std::size_t n =
        std::min<std::uint64_t>(hop - std::min(p.detect.since, hop - 1), rest.size());
    const std::span<const IqSample> piece = rest.first(n);
    rest = rest.subspan(n);
    track_silence(p, piece, hop);
    spectrum_step(p.detect, piece, [&](std::span<const float> line) {
      if (p.since_silence < p.detect.size) {
        process_silent_line(p, params);
      } else {
        process_detection_line(p, line, params);
      }
      if (rx_in_band) p.rx_level_db = line[r];
    });
  }
}

void measure_quiet_amplitude(Pipeline& p) {
  std::vector<float>& values = p.segment_values;
  const std::size_t n = p.held_floors.size();
  std::copy_n(p.held_floors.begin(), n, values.begin());
  const float floor = nth_smallest(std::span<float>(values.data(), n), n / 2);
  // A floor level is 3·σ²/M for noise of variance σ² in each part (the Hann window's figures).
  const double variance =
      std::pow(10.0, (floor - QUIET_UNDER_FLOOR_DB) / 10.0) * static_cast<double>(p.bins) / 3.0;
  p.quiet_amplitude = std::isfinite(variance) ? static_cast<float>(std::sqrt(variance)) : 0.0f;
}

double bin_to_hz(const Pipeline& p, std::uint64_t j) {
  const std::uint64_t m = p.bins;
  double x = static_cast<double>(j);
  if (j > 0 && j + 1 < m) {
    const float a = p.smooth[j - 1];
    const float b = p.smooth[j];
    const float c = p.smooth[j + 1];
    const float d = a - 2.0f * b + c;
    // Only a peak is refined: through a valley (d > 0) the vertex is the parabola's minimum,
    // and moving towards it would move away from the carrier.
    if (d < -1e-6f) x += std::clamp((a - c) * 0.5f / d, -0.5f, 0.5f);
  }
  return p.sample_rate / static_cast<double>(m) * (x - static_cast<double>(m / 2)) + p.centre_hz;
}

float next_load(float load, double seconds, std::size_t n, double sample_rate) {
  if (n == 0) return load;  // t / 0 would make the figure NaN for good
  const double ratio = seconds / (static_cast<double>(n) / sample_rate);
  return load + (static_cast<float>(ratio) - load) * 0.05f;
}

}  // namespace koral
