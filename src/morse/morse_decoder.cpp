#include "morse/morse_decoder.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "morse/morse_table.hpp"

namespace koral {
namespace {

// Storing more elements than this changes no output: 8 or more decode as "*", and so do 7,
// since no pattern of the table is that long; a dropout removes at most one element between
// two appends. The cap keeps a never-ending run of elements (a digital mode's idle keying)
// from growing the text.
constexpr std::size_t SYMBOL_CAP = 8;
static_assert(std::all_of(MORSE_CODES.begin(), MORSE_CODES.end(), [](const MorseCode& row) {
  return row.pattern.size() < SYMBOL_CAP - 1;
}));

// l > r ? a : b without a jump. The comparison follows the noise on each carrier, so a jump
// would be mispredicted often, and it would sit on the longest chain of the step; a compiler
// turns a plain conditional into a jump around the work of either side.
inline float select_greater(float l, float r, float a, float b) {
  const float choice[2] = {b, a};
  return choice[l > r];
}

// A mark whose mean level lies below this fraction of the way from the noise to the level of the
// recent marks is noise. Measured: 0.7 keeps the noise after a station's last character silent
// from -3.5 dB on (in 2500 Hz) and still follows a fade of 20 dB in 2.5 s; 0.8 loses such a fade.
constexpr float FAINT_MARK = 0.7f;
// How far each accepted mark moves the level of the recent marks: about the last four marks.
constexpr float MARK_LEVEL_TRACKING = 0.25f;

// No element lasts longer: a dah at the slowest speed (a dit of 40 ticks) with the heaviest
// lengthening (0.8 dit) takes 152 ticks. A longer mark is a carrier that was not keyed, such as
// a birdie or a station tuning up, and no character.
constexpr uint32_t LONGEST_MARK = 160;

// A spectrum line in 32-bit floats stays within about +-400 dB; anything beyond, or not a
// number, comes from broken samples and would poison the smoothed level for good.
constexpr float MAX_LEVEL_DB = 1000.0f;
bool usable_level(float x) { return std::abs(x) <= MAX_LEVEL_DB; }

// Patterns numbered as paths down a binary tree: 1 for the empty one, then 2n for a dit and
// 2n + 1 for a dah after n. Patterns of up to 6 elements stay below 128.
constexpr std::size_t pattern_index(std::string_view pattern) {
  std::size_t n = 1;
  for (char c : pattern) n = 2 * n + (c == '-' ? 1 : 0);
  return n;
}

// The character of every pattern index, "*" where no row has that pattern; built from the
// table so that a lookup at every character gap costs a few steps instead of 43 comparisons.
constexpr std::array<char32_t, 128> CHARACTER_OF = [] {
  std::array<char32_t, 128> out{};
  out.fill(U'*');
  // Backwards, so that the first row with a pattern is the one that stays.
  for (std::size_t i = MORSE_CODES.size(); i-- > 0;) {
    out[pattern_index(MORSE_CODES[i].pattern)] = MORSE_CODES[i].character;
  }
  return out;
}();

char32_t symbol_character(const std::string& symbol) {
  if (symbol.size() >= SYMBOL_CAP - 1) return U'*';
  return CHARACTER_OF[pattern_index(symbol)];
}

// Where the sorted marks divide into dits and dahs: the division that sets the two groups'
// logarithmic means furthest apart for their sizes (the largest between-group variance of the
// log lengths). One stray mark, such as two dahs run together by noise or a dit stretched
// between dits and dahs, hardly moves it, while it can make or break the widest step between
// neighbours. 0 when there are fewer than two marks.
std::size_t dit_dah_split(std::span<const float> logs) {
  const std::size_t n = logs.size();
  float total = 0.0f;
  for (float x : logs) total += x;
  float below = 0.0f;
  float best = -1.0f;
  std::size_t split = 0;
  for (std::size_t i = 1; i < n; ++i) {
    below += logs[i - 1];
    const float lower = static_cast<float>(i);
    const float upper = static_cast<float>(n - i);
    const float apart = (total - below) / upper - below / lower;
    const float score = lower * upper * apart * apart;
    if (score > best) {
      best = score;
      split = i;
    }
  }
  return split;
}

// Speed and keying-weight estimate from the lengths of the recent marks.
void update_timing(MorseDecoder& d) {
  const std::span<const float> v = d.marks.sorted();
  const std::size_t n = v.size();
  if (n < 4) return;  // too few to split, and no dit to move
  // Dits below the split, dahs from it on. They are two kinds when the step at the split is
  // wide, or when a mark or two between the kinds narrow that step but the medians stand at
  // least twice apart, as a dit's and a dah's do even with heavy lengthening.
  const std::size_t split = dit_dah_split(d.marks.sorted_logs());
  const float a = v[split / 2];
  const float b = v[split + (n - split) / 2];
  const float step = v[split] / std::max(v[split - 1], 1.0f);
  if (step >= 1.6f || b >= 2.0f * a) {
    const float e = std::max(a / 2.0f, (b - a) / 2.0f);
    d.dit = d.dit + 0.5f * (e - d.dit);
    const float t = std::min(std::max(a - d.dit, 0.0f), 0.8f * d.dit);
    d.bias = d.bias + 0.5f * (t - d.bias);
  } else if (n >= 6) {
    const float c = v[n / 2];
    const float t = c > 2.0f * d.dit + d.bias ? (c - d.bias) / 3.0f : c - d.bias;
    d.dit = d.dit + 0.2f * (t - d.dit);
  }
  d.dit = std::min(40.0f, std::max(4.0f, d.dit));
}

[[gnu::noinline]] void mark_start(MorseDecoder& d) {
  // A space reads short by the lengthening of the marks here as in the gap judgement; without
  // it, a one-dit space of fast keying, of which noise leaves a tick or two, joins the elements
  // around it.
  const float space = static_cast<float>(d.space_ticks) + d.bias;
  const bool dropout =
      d.space_ticks > 0 && space < 0.3f * d.dit && d.prev_mark > 0 && !d.symbol.empty();
  if (dropout) {
    d.symbol.pop_back();
    d.mark_ticks = d.prev_mark + d.space_ticks + 1;
    d.mark_sum = d.prev_sum + d.level;
    d.mark_down = d.prev_down + 1;
  } else {
    d.mark_ticks = 1;
    d.mark_sum = d.level;
    d.mark_down = 1;
  }
  d.key_down = true;
  d.interrupted_space = dropout ? 0 : d.space_ticks;
  d.space_ticks = 0;
  d.last_mark_tick = d.tick;
  d.heard = true;
}

// The space (with the bias) beyond which the first pending gap falls; the pending ones come
// in the order of their thresholds, 2 < 5 < 60 dits.
float pending_gap(const MorseDecoder& d) {
  if (!d.char_done) return 2.0f * d.dit;
  if (!d.word_done) return 5.0f * d.dit;
  if (d.heard && !d.idle_done) return 60.0f * d.dit;
  return std::numeric_limits<float>::infinity();
}

[[gnu::noinline]] void mark_end(MorseDecoder& d) {
  d.key_down = false;
  const uint32_t m = d.mark_ticks;
  d.mark_ticks = 0;
  const float mf = static_cast<float>(m);
  // A mark must also stand near the level of the station's recent marks: once a station stops,
  // its peak falls towards the noise, whose swells would otherwise pass for dits.
  const float mean = d.mark_sum / static_cast<float>(d.mark_down);
  const bool faint = mean < d.noise + FAINT_MARK * (d.mark_level - d.noise);
  if (mf < 0.4f * d.dit + d.bias || faint || m > LONGEST_MARK) {
    // A noise spike, or a carrier that was never keyed: the space goes on as if its ticks had
    // been key-up ones.
    d.prev_mark = 0;
    d.space_ticks = d.interrupted_space + m + 1;
    return;
  }
  d.mark_level += MARK_LEVEL_TRACKING * (mean - d.mark_level);
  d.prev_sum = d.mark_sum;
  d.prev_down = d.mark_down;
  d.space_ticks = 1;  // the tick on which the key went up is the first of the space
  d.marks.push(m);
  update_timing(d);
  if (d.symbol.size() < SYMBOL_CAP) d.symbol.push_back(mf > 2.0f * d.dit + d.bias ? '-' : '.');
  d.prev_mark = m;
  d.char_done = false;
  d.word_done = false;
  d.idle_done = false;
}

[[gnu::noinline]] void judge_gap(MorseDecoder& d, std::vector<uint32_t>& codes) {
  // Spaces read short by the lengthening of the marks.
  const float g = static_cast<float>(d.space_ticks) + d.bias;
  if (!d.char_done && g > 2.0f * d.dit) {
    d.char_done = true;
    codes.push_back(symbol_character(d.symbol));
    d.symbol.clear();
  }
  if (!d.word_done && g > 5.0f * d.dit) {
    d.word_done = true;
    codes.push_back(WORD_GAP);
  }
  if (d.heard && !d.idle_done && g > 60.0f * d.dit) {
    d.idle_done = true;
    codes.push_back(IDLE_GAP);
  }
  // Every change of the flags or of dit passes here: a mark end is always followed by a
  // judgement of the gap.
  d.gap_due_at = pending_gap(d);
}

}  // namespace

void MarkHistory::push(uint32_t ticks) {
  // Places found by counting over the whole storage (free lanes hold +infinity) rather than by
  // searching: where a noisy mark length falls is not predictable, so a search would jump
  // wrongly, while a count has no jumps at all.
  auto place = [this](float value, bool below_only) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < MAX_MARKS; ++i) {
      at += below_only ? sorted_[i] < value : sorted_[i] <= value;
    }
    return at;
  };
  // Both sorted lanes move together: a place in one is the same place in the other.
  auto lane = [](auto& lanes, std::size_t i) {
    return lanes.begin() + static_cast<std::ptrdiff_t>(i);
  };
  if (size_ == MAX_MARKS) {
    const std::size_t gone = place(static_cast<float>(ring_[head_]), true);
    std::copy(lane(sorted_, gone + 1), sorted_.end(), lane(sorted_, gone));
    std::copy(lane(logs_, gone + 1), logs_.end(), lane(logs_, gone));
    ring_[head_] = ticks;
    head_ = (head_ + 1) % MAX_MARKS;
  } else {
    ring_[(head_ + size_) % MAX_MARKS] = ticks;
    ++size_;
  }
  const float value = static_cast<float>(ticks);
  const std::size_t at = place(value, false);
  std::copy_backward(lane(sorted_, at), sorted_.end() - 1, sorted_.end());
  std::copy_backward(lane(logs_, at), logs_.end() - 1, logs_.end());
  sorted_[at] = value;
  logs_[at] = std::log(value);
}

MorseDecoder::MorseDecoder(float level_db, uint64_t start_tick)
    : tick(start_tick),
      last_mark_tick(start_tick),
      peak(level_db),
      noise(level_db - 15.0f),
      level(level_db),
      mark_level(level_db) {}

void morse_step(MorseDecoder& d, float x, std::vector<uint32_t>& codes) {
  d.tick += 1;
  const bool x_usable = usable_level(x);
  const bool level_usable = usable_level(d.level);
  if (!(x_usable & level_usable)) [[unlikely]] {
    if (!x_usable) x = d.level;  // hold the last level over broken input
    // A decoder created at a broken level takes the first real one as its starting level.
    if (!level_usable) {
      d.peak = x;
      d.noise = x - 15.0f;
      d.level = x;
      d.mark_level = x;
    }
  }
  const float level = 0.5f * d.level + 0.5f * x;
  const float rise = d.peak + 0.5f * (level - d.peak);
  const float fall = d.peak - 0.01f;  // 2 dB per second
  float peak = select_greater(level, d.peak, rise, fall);
  const float toward = level - d.noise;
  const float drop = d.noise + 0.3f * toward;
  const float climb = 0.01f * toward;
  const float up = d.noise + (climb < 0.03f ? climb : 0.03f);  // at most 6 dB per second
  const float noise = select_greater(d.noise, level, drop, up);
  peak = std::max(peak, noise + 1.0f);
  d.level = level;
  d.peak = peak;
  d.noise = noise;

  const float span = peak - noise;
  // -0.08 with the key down, +0.08 with it up (0.16 is exactly twice 0.08).
  const float hysteresis = (0.08f - 0.16f * static_cast<float>(d.key_down)) * span;
  const bool down = (span > 7.0f) & (level > noise + 0.5f * span + hysteresis);
  if (down != d.key_down) [[unlikely]] {
    if (down) {
      mark_start(d);
      return;  // no gap is judged while the key is down
    }
    mark_end(d);
    judge_gap(d, codes);  // also after a rejected spike, whose space goes on
    return;
  }
  // The key stays as it was. Each carrier is in a state of its own, so a branch on the key or
  // on the gap flags here would be mispredicted from one decoder to the next: the runs and the
  // gap tests are counted without one.
  d.mark_ticks += down;
  d.mark_down += down;
  d.mark_sum += down ? level : 0.0f;
  d.space_ticks += !down;
  const uint64_t down_mask = 0 - static_cast<uint64_t>(down);
  d.last_mark_tick = (d.tick & down_mask) | (d.last_mark_tick & ~down_mask);
  const bool gap_due = !down & (static_cast<float>(d.space_ticks) + d.bias > d.gap_due_at);
  if (gap_due) [[unlikely]] {
    judge_gap(d, codes);
  }
}

void morse_step_silent(MorseDecoder& d, std::vector<uint32_t>& codes) {
  d.tick += 1;
  if (d.key_down) {
    mark_end(d);
    judge_gap(d, codes);
    return;
  }
  d.space_ticks += 1;
  if (static_cast<float>(d.space_ticks) + d.bias > d.gap_due_at) judge_gap(d, codes);
}

}  // namespace koral
