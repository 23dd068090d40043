#include "engine/decoder_pool.hpp"

#include <algorithm>
#include <cmath>

#include "engine/band_plan.hpp"
#include "engine/level_order.hpp"
#include "engine/pipeline.hpp"
#include "platform/utf8.hpp"

namespace koral {
namespace {

constexpr float SMOOTHING = 0.15f;
// The float just below 0.05: 10 dB per second at 200 lines per second.
constexpr float HOLD_DECAY_DB = 0x1.999998p-5f;
constexpr std::uint64_t EDGE_FRACTION = 20;  // no decoder in the outer 1/20 at either edge
constexpr float LINE_FLOOR_MARGIN_DB = 3.0f;

std::uint64_t lines_since(std::uint64_t now, std::uint64_t stamp) {
  return now >= stamp ? now - stamp : 0;
}

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Nothing else bounds a word: a carrier keyed without word gaps would grow it for ever.
void append_to_word(std::string& word, char32_t c) {
  // Bytes bound characters from above, so only a long word needs counting.
  if (word.size() >= WORD_LIMIT) {
    const auto chars = static_cast<std::size_t>(
        std::count_if(word.begin(), word.end(), [](char b) { return !is_continuation_byte(b); }));
    if (chars >= WORD_LIMIT) {
      std::size_t first = 1;
      while (first < word.size() && is_continuation_byte(word[first])) ++first;
      word.erase(0, first);
    }
  }
  append_utf8(word, c);
}

// Marks the bins within the spacing of a decoder at bin b.
void take_bins(std::vector<std::uint8_t>& taken, std::uint64_t b) {
  const std::uint64_t lo = b >= DECODER_SPACING_BINS - 1 ? b - (DECODER_SPACING_BINS - 1) : 0;
  const std::uint64_t hi = std::min<std::uint64_t>(b + DECODER_SPACING_BINS, taken.size());
  for (std::uint64_t j = lo; j < hi; ++j) taken[j] = 1;
}

// One Morse step for every decoder (step(decoder) leaves its output in p.codes), and its output
// into the decoder's text and words.
template <class Step>
void step_decoders(Pipeline& p, const EngineParams& params, const Step& step) {
  for (Decoder& d : p.decoders) {
    p.codes.clear();
    step(d);
    if (!p.codes.empty()) take_codes(d, p.codes, p.line_count, params.watch_calls);
  }
}

// Each segment's held floor sees every line as the holds do: it falls as a hold falls, and a line
// whose floor stands more than LINE_FLOOR_MARGIN_DB above it lifts it to that much under its
// floor, so that a burst which lifts every hold lifts the floor they are judged against too. The
// floor wanders a few tenths of a dB from line to line in steady noise, and by dBs where keyed
// carriers crowd a segment; following that wander would raise the threshold of every weak
// station. The line's floor (the quarter-way value) stands above a level exactly when at most a
// quarter of the values lie at or below it, so it is selected only then, and from the values
// above. held_fallen is the held floor fallen by one line, lifting that plus the margin, and
// at_or_below the count of the segment's smoothed levels at or below lifting.
float hold_segment_floor(Pipeline& p, std::size_t begin, std::size_t end, float held_fallen,
                         float lifting, std::uint32_t at_or_below) {
  const std::size_t k = (end - begin) / 4;
  if (at_or_below > k) return held_fallen;
  const float floor =
      nth_smallest_above(std::span<const float>(p.smooth).subspan(begin, end - begin), lifting,
                         at_or_below, k, p.segment_values);
  const float lifted = floor - LINE_FLOOR_MARGIN_DB;
  return held_fallen > lifted ? held_fallen : lifted;  // a NaN floor stays NaN
}

// One segment of a line into `smooth` and `hold`; the count of its smoothed levels at or below
// `lifting`. The arrays as parameters of their own are known apart, so the loop needs no overlap
// checks, and the length of a whole segment is known.
[[gnu::always_inline]] inline std::uint32_t smooth_segment(const float* __restrict in,
                                                           float* __restrict smooth,
                                                           float* __restrict hold, std::size_t n,
                                                           float lifting) {
  // Counted in 32 bits, which the compiler counts four or eight at a time.
  std::uint32_t at_or_below = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const float v = smooth[j] + (in[j] - smooth[j]) * SMOOTHING;
    smooth[j] = v;
    const float fallen = hold[j] - HOLD_DECAY_DB;
    hold[j] = (fallen < v || std::isnan(fallen)) ? v : fallen;
    at_or_below += static_cast<std::uint32_t>(v <= lifting);
  }
  return at_or_below;
}

// The line into its history slot, then into `smooth` and `hold` and each segment's held floor in
// one pass.
void smooth_line(Pipeline& p, std::span<const float> line, std::size_t slot) {
  std::copy(line.begin(), line.end(),
            p.history.begin() + static_cast<std::ptrdiff_t>(slot * p.bins));
  const float* in = line.data();
  float* smooth = p.smooth.data();
  float* hold = p.hold.data();
  const std::size_t m = line.size();
  for (std::size_t s = 0, begin = 0; begin < m; ++s, begin += SEGMENT_BINS) {
    const std::size_t n = std::min(SEGMENT_BINS, m - begin);
    const float held_fallen = p.held_floors[s] - HOLD_DECAY_DB;
    const float lifting = held_fallen + LINE_FLOOR_MARGIN_DB;
    const std::uint32_t at_or_below =
        n == SEGMENT_BINS
            ? smooth_segment(in + begin, smooth + begin, hold + begin, SEGMENT_BINS, lifting)
            : smooth_segment(in + begin, smooth + begin, hold + begin, n, lifting);
    p.held_floors[s] = hold_segment_floor(p, begin, begin + n, held_fallen, lifting, at_or_below);
  }
}

// The slot of the line just counted, marked as carrying a level or not.
std::size_t keep_in_history(Pipeline& p, bool silent) {
  const auto slot = static_cast<std::size_t>(p.line_count % HISTORY_LINES);
  p.history_silent[slot] = silent ? 1 : 0;
  p.history_lines = std::min(p.history_lines + 1, HISTORY_LINES);
  return slot;
}

// A new decoder for the peak of level v at bin j. It first hears its bin's kept lines, oldest
// first and the current one included, so that it has its station's first mark whole and the
// noise before it; then it goes on in step with line_count. Its peak starts from the strongest
// of these lines rather than from the hold, which rises only part of the way while the first
// mark lasts: judged against that, the noise before the mark would key. The level of its
// station's marks starts from the hold, so that a burst among the lines cannot set it above
// every mark it will hear.
void start_decoder(Pipeline& p, float v, std::uint64_t j, const EngineParams& params) {
  const std::uint64_t now = p.line_count;
  const std::uint64_t from = now - p.history_lines + 1;
  auto kept = [&](std::uint64_t n) -> const float* {
    const auto slot = static_cast<std::size_t>(n % HISTORY_LINES);
    return p.history_silent[slot] != 0 ? nullptr : &p.history[slot * p.bins + j];
  };
  float strongest = v;
  for (std::uint64_t n = from; n <= now; ++n) {
    const float* x = kept(n);
    if (x != nullptr && *x > strongest) strongest = *x;  // NaN never passes
  }
  Decoder& d = p.decoders.emplace_back(decoder_new(strongest, j, p.next_id, now));
  p.next_id += 1;
  d.morse.tick = d.morse.last_mark_tick = from - 1;
  d.morse.mark_level = v;
  for (std::uint64_t n = from; n <= now; ++n) {
    p.codes.clear();
    if (const float* x = kept(n)) {
      morse_step(d.morse, *x, p.codes);
    } else {
      morse_step_silent(d.morse, p.codes);
    }
    if (!p.codes.empty()) take_codes(d, p.codes, now, params.watch_calls);
  }
}

}  // namespace

void DecodedText::push_back(TextEntry e) {
  if (size_ < TEXT_LIMIT) {
    ring_[(head_ + size_) % TEXT_LIMIT] = e;
    ++size_;
  } else {
    ring_[head_] = e;
    head_ = (head_ + 1) % TEXT_LIMIT;
  }
}

void DecodedText::append_to(std::vector<TextEntry>& out) const {
  // The ring holds the entries in at most two runs: from head_ to the end, then from the start.
  const std::size_t first = std::min(size_, TEXT_LIMIT - head_);
  out.insert(out.end(), ring_.begin() + static_cast<std::ptrdiff_t>(head_),
             ring_.begin() + static_cast<std::ptrdiff_t>(head_ + first));
  out.insert(out.end(), ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(size_ - first));
}

Decoder decoder_new(float level_db, std::uint64_t bin, std::uint64_t id, std::uint64_t now) {
  Decoder d{
      .morse = MorseDecoder(level_db, now),
      .calls = call_tracker_new(),
      .id = id,
      .bin = bin,
      .last_char_line = now,
      .created_line = now,
  };
  d.word.reserve(WORD_LIMIT);
  return d;
}

void take_codes(Decoder& d, std::span<const std::uint32_t> codes, std::uint64_t now,
                std::span<const std::string> watch_calls) {
  const float snr = snr_db(d.morse);
  for (const std::uint32_t c : codes) {
    if (c < WORD_GAP) {
      d.text.push_back({static_cast<char32_t>(c), snr});
      append_to_word(d.word, static_cast<char32_t>(c));
      d.last_char_line = now;
    } else if (c == WORD_GAP) {
      d.text.push_back({U' ', snr});
      add_word(d.calls, d.word, watch_calls);
      d.word.clear();  // keeps its storage for the next word
    } else {
      d.text.push_back({IDLE_MARK, 0.0f});
      d.text.push_back({U' ', 0.0f});
    }
  }
}

void retain_decoders(std::vector<Decoder>& decoders, std::uint64_t now, std::uint64_t t) {
  std::erase_if(decoders, [&](const Decoder& d) {
    const std::uint64_t marked = std::max(d.morse.last_mark_tick, d.created_line);
    const std::uint64_t decoded = std::max(d.last_char_line, d.created_line);
    return !(lines_since(now, marked) < t && lines_since(now, decoded) < t / 2);
  });
}

void process_detection_line(Pipeline& p, std::span<const float> line, const EngineParams& params) {
  p.line_count += 1;
  const std::size_t slot = keep_in_history(p, false);
  smooth_line(p, line, slot);

  if (params.blind) {
    p.decoders.clear();
    return;
  }
  step_decoders(p, params, [&](Decoder& d) {
    morse_step(d.morse, line[d.bin], p.codes);  // the raw line, not the smoothed one
  });
  if (p.line_count % DETECT_PERIOD_LINES == 0) detect_signals(p, params);
}

void process_silent_line(Pipeline& p, const EngineParams& params) {
  p.line_count += 1;
  keep_in_history(p, true);
  if (params.blind) {
    p.decoders.clear();
    return;
  }
  step_decoders(p, params, [&](Decoder& d) { morse_step_silent(d.morse, p.codes); });
  // Retention counts time only, so it goes on through silence.
  if (p.line_count % DETECT_PERIOD_LINES == 0) {
    retain_decoders(p.decoders, p.line_count, RETAIN_LINES);
  }
}

void detect_signals(Pipeline& p, const EngineParams& params) {
  const std::uint64_t m = p.bins;
  const std::span<const float> hold(p.hold);

  // The held floors have seen every line up to this one; none stays below the floor now, also
  // for levels that were set without lines. A floor lies above its held floor exactly when at
  // most a quarter of the levels lie at or below that; a NaN floor stays NaN, so that it passes
  // no peak.
  std::vector<float>& held = p.held_floors;
  for (std::size_t s = 0; s < held.size(); ++s) {
    const std::size_t begin = s * SEGMENT_BINS;
    const std::size_t n = std::min<std::size_t>(SEGMENT_BINS, m - begin);
    const std::span<const float> levels = std::span<const float>(p.smooth).subspan(begin, n);
    const float h = held[s];
    std::uint32_t at_or_below = 0;
    for (const float v : levels) at_or_below += static_cast<std::uint32_t>(v <= h);
    if (at_or_below > n / 4) continue;
    held[s] = nth_smallest_above(levels, h, at_or_below, n / 4, p.segment_values);
  }
  measure_quiet_amplitude(p);
  auto threshold = [&](std::uint64_t j) { return held[j / SEGMENT_BINS] + PEAK_THRESHOLD_DB; };

  retain_decoders(p.decoders, p.line_count, RETAIN_LINES);

  for (Decoder& d : p.decoders) {
    const std::uint64_t b = d.bin;
    if (b == 0 || b + 1 >= m) continue;
    if (lines_since(p.line_count, d.morse.last_mark_tick) >= DRIFT_WINDOW_LINES) continue;
    std::uint64_t best = b;
    float level = hold[b];
    if (hold[b - 1] > hold[b] + DRIFT_MARGIN_DB && hold[b - 1] > threshold(b - 1)) {
      best = b - 1;
      level = hold[b - 1];
    }
    // The upper neighbour must beat whichever of the two was chosen so far.
    if (hold[b + 1] > level + DRIFT_MARGIN_DB && hold[b + 1] > threshold(b + 1)) best = b + 1;
    d.bin = best;
  }

  const std::uint64_t limit = params.max_decoders == 0 ? 1 : params.max_decoders;
  if (p.decoders.size() >= limit) return;
  const std::uint64_t edge = std::max<std::uint64_t>(m / EDGE_FRACTION, 2);
  const std::uint64_t centre = m / 2;
  std::fill(p.taken.begin(), p.taken.end(), 0);
  for (const Decoder& d : p.decoders) take_bins(p.taken, d.bin);
  const double hz_per_bin = p.sample_rate / static_cast<double>(m);

  for (std::uint64_t j = edge; j + edge < m; ++j) {
    if (p.decoders.size() >= limit) break;
    if (j + 1 >= centre && j <= centre + 1) continue;  // the DC bin and its neighbours
    const float v = hold[j];
    // A local maximum over five bins that may tie only with its immediate neighbours; every
    // comparison with NaN fails, so a NaN level never starts a decoder.
    const bool peak = v >= threshold(j) && v >= hold[j - 1] && v >= hold[j + 1] &&
                      v > hold[j - 2] && v > hold[j + 2];
    if (!peak || p.taken[j]) continue;
    if (params.cw_only) {
      const double f =
          (static_cast<double>(j) - static_cast<double>(centre)) * hz_per_bin + p.centre_hz;
      if (band_segment_kind(params.band_plan, f) != static_cast<std::uint8_t>(SegmentKind::Cw)) {
        continue;
      }
    }
    start_decoder(p, v, j, params);
    take_bins(p.taken, j);
  }
}

}  // namespace koral
