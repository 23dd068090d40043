#include "demo/demo_band.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "demo/quick_math.hpp"
#include "morse/morse_table.hpp"
#include "platform/saturate.hpp"
#include "platform/utf8.hpp"

namespace koral {

namespace {

// The two hot loops are also built for AVX2, without FMA so that every operation keeps its
// rounding and the samples their bits; the loader picks that build where the processor has it.
// The sanitizer builds keep the plain one: the loader's choice runs before their own set-up and
// fails there.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define KORAL_VECTOR_CLONES __attribute__((target_clones("avx2", "default"), flatten))
#else
#define KORAL_VECTOR_CLONES
#endif

constexpr std::string_view M01[] = {"CQ TEST QJ8WVN QJ8WVN TEST"};
constexpr std::string_view M02[] = {"CQ CQ DE QC3RNB QC3RNB K"};
constexpr std::string_view M03[] = {"TEST QW1HMC QW1HMC", "TU QW1HMC"};
constexpr std::string_view M04[] = {"CQ DX DE QU4NZP QU4NZP QU4NZP K"};
constexpr std::string_view M05[] = {"CQ TEST Q8ZDN Q8ZDN"};
constexpr std::string_view M06[] = {"Q7WJB 5NN 14", "TU CQ Q7WJB"};
constexpr std::string_view M07[] = {"CQ TEST Q61TT Q61TT TEST"};
constexpr std::string_view M08[] = {"QRL?", "CQ CQ CQ DE QD2BWX QD2BWX PSE K"};
constexpr std::string_view M09[] = {"CQ TEST QF6PRV QF6PRV"};
constexpr std::string_view M10[] = {"CQ CQ TEST QG3JU QG3JU TEST"};
constexpr std::string_view M11[] = {"QE5DWN QE5DWN", "5NN 15 TU"};
constexpr std::string_view M12[] = {"QI6MHB QI6MHB", "R 5NN 16"};
constexpr std::string_view M13[] = {"CQ DE QN9FKW QN9FKW K"};
constexpr std::string_view M14[] = {"CQ TEST QB6VXK QB6VXK"};
constexpr std::string_view M15[] = {"CQ CQ DE QM8HKS QM8HKS K"};
constexpr std::string_view M16[] = {"TEST QV1LTD QV1LTD TEST"};
constexpr std::string_view M17[] = {"CQ TEST QH2RJW QH2RJW"};
constexpr std::string_view M18[] = {"CQ CQ DE QL4ZNK QL4ZNK K"};
constexpr std::string_view M19[] = {"CQ TEST QT7WGF QT7WGF"};
constexpr std::string_view M20[] = {"CQ DE QY5MZR QY5MZR QY5MZR K"};
constexpr std::string_view M21[] = {"CQ TEST QS8KVB QS8KVB"};
constexpr std::string_view M22[] = {"CQ CQ DE QR2MLD QR2MLD K"};
constexpr std::string_view M23[] = {"TEST QX7MZT QX7MZT"};

constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr double PI = std::numbers::pi;
constexpr double RATE = DEMO_SAMPLE_RATE;

// The tone of a drifting station rises by 0.4 Hz per second.
constexpr double DRIFT_ACCEL = 2.72707695624114e-10;

// xorshift64; the uniform value has the top 53 bits of the state.
double draw(uint64_t& x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  // Through a signed integer: the value fits, and the conversion is one instruction.
  return static_cast<double>(static_cast<int64_t>(x >> 11)) * 0x1p-53;
}

bool is_drifting(std::size_t station_index) { return station_index % 7 == 3; }

// Noise runs in batches: the draws in their order first, then the arithmetic, whose logarithms
// and cosines run as vector code.
constexpr std::size_t NOISE_BATCH = 32;

KORAL_VECTOR_CLONES void add_noise(DemoBand& band, IqBlock& block) {
  const double sigma = band.noise_sigma;
  // Component 2j is sample j's I, 2j + 1 its Q; each takes two draws, radius then angle.
  constexpr std::size_t COMPONENTS = 2 * NOISE_BATCH;
  std::array<double, 2 * COMPONENTS> u{};
  std::array<double, COMPONENTS> value{};
  std::array<int64_t, COMPONENTS> quick_ok{};
  for (std::size_t start = 0; start < block.size(); start += NOISE_BATCH) {
    const std::size_t len = std::min(NOISE_BATCH, block.size() - start);
    for (std::size_t j = 0; j < 4 * len; ++j) u[j] = draw(band.rng);
    for (std::size_t c = 0; c < COMPONENTS; ++c) {
      const double radius = std::sqrt(-2.0 * demo_detail::quick_log(std::max(u[2 * c], 1e-12)));
      const double cos = demo_detail::quick_cos_sin(TWO_PI * u[2 * c + 1]).cos;
      value[c] = radius * cos * sigma;
      quick_ok[c] = demo_detail::rounds_safely(value[c], demo_detail::QUICK_TRIG_ABS_ERROR);
    }
    for (std::size_t c = 0; c < 2 * len; ++c) {
      if (quick_ok[c]) [[likely]]
        continue;
      const double radius = std::sqrt(-2.0 * std::log(std::max(u[2 * c], 1e-12)));
      value[c] = radius * std::cos(TWO_PI * u[2 * c + 1]) * sigma;
    }
    for (std::size_t j = 0; j < len; ++j) {
      block[start + j] = {static_cast<float>(value[2 * j]), static_cast<float>(value[2 * j + 1])};
    }
  }
}

// A crash is three consecutive impulses; the sample that draws the next countdown gets none.
void add_crashes(DemoBand& band, IqBlock& block) {
  for (IqSample& s : block) {
    if (band.crash_left > 0) {
      --band.crash_left;
      const float a = static_cast<float>(draw(band.rng)) + 0.8f;
      const double v = draw(band.rng);
      s += IqSample(v <= 0.5 ? -a : a, a / 2.0f);
    } else if (band.crash_countdown > 0) {
      --band.crash_countdown;
    } else {
      band.crash_countdown = 20000 + saturate_trunc<uint64_t>(draw(band.rng) * 90000.0);
      band.crash_left = 3;
    }
  }
}

bool keyed(const DemoStation& st) {
  return st.pause_dits == 0 && st.element_index < st.elements.size() &&
         st.elements[st.element_index] == 1;
}

// The end of one dit time.
void next_dit(DemoStation& st, uint64_t& rng) {
  st.samples_in_element = 0;
  if (st.pause_dits > 0) {
    --st.pause_dits;
    return;
  }
  // At or past the end: a message that keys to nothing must still give way to the next.
  if (++st.element_index < st.elements.size()) return;
  st.element_index = 0;
  st.message_index = (st.message_index + 1) % st.messages.size();
  st.elements = keying_elements(st.messages[st.message_index]);
  st.pause_dits = 15 + saturate_trunc<uint64_t>(draw(rng) * 60.0);
}

// A stretch of samples with one keying target.
struct KeyRun {
  std::size_t length;
  bool on;
};

// Advances the keying of a station by n samples, a dit time at a time, and gives its targets
// as runs. Keying needs nothing of the envelope or the phase, so it runs first, station after
// station, which keeps the draws in station order.
void key_station(DemoStation& st, uint64_t& rng, std::size_t n, std::vector<KeyRun>& runs) {
  runs.clear();
  while (n > 0) {
    const bool on = keyed(st);
    const uint64_t to_boundary =
        st.samples_in_element < st.samples_per_dit ? st.samples_per_dit - st.samples_in_element : 1;
    const std::size_t len = to_boundary < n ? static_cast<std::size_t>(to_boundary) : n;
    if (!runs.empty() && runs.back().on == on) {
      runs.back().length += len;
    } else {
      runs.push_back({len, on});
    }
    st.samples_in_element += len;
    n -= len;
    if (st.samples_in_element >= st.samples_per_dit) next_dit(st, rng);
  }
}

// Envelopes and phases are serial chains per station; stepping up to LANES stations side by
// side lets their chains overlap. The sums then run station after station over a chunk of
// samples, which keeps each sample's additions in table order. A chunk ends where any lane's
// keying target changes, so that each lane has one target per chunk.
constexpr std::size_t LANES = 24;
constexpr std::size_t CHUNK = 64;

// A station adds nothing, and needs no sine and cosine, while its envelope is at or below this.
constexpr float AUDIBLE = 0.0001f;

// A steady tone's cosine and sine follow from the chunk's first ones by a fixed rotation per
// sample. Against the library's values of the stepped phase the rotated ones drift by the
// phase's own rounding (at most 64 x 4.4e-16 over a chunk, plus 2.4e-16 per wrap) and by the
// rotation's (about 3e-16 per step): below 1e-13 in all, well within this bound.
constexpr double ROTATION_ABS_ERROR = 0x1p-42;

// Rotation is used only where the stepped phase stays below 8 in size, which the error above
// assumes.
constexpr double ROTATION_MAX_PHASE = 4.0;
constexpr double ROTATION_MAX_STEP = 2.0;

struct Lanes {
  std::array<float, LANES> envelope{};
  std::array<float, LANES> amplitude{};
  std::array<float, LANES> target{};
  std::array<double, LANES> phase{};
  std::array<double, LANES> step{};
  std::array<double, LANES> accel{};
};

// e^(i step t) for t < CHUNK, for a lane whose step stays fixed.
struct Rotations {
  std::array<double, CHUNK> cos;
  std::array<double, CHUNK> sin;
};

// One chunk of every lane, sample-major: the envelope after each sample's update and the phase
// before its step, as the sums use them.
struct ChunkLanes {
  std::array<float, CHUNK * LANES> envelope;
  std::array<double, CHUNK * LANES> phase;
};

// The chunk's samples, split into I and Q so that the sums run as vector code.
struct ChunkSums {
  std::array<float, CHUNK> i;
  std::array<float, CHUNK> q;
};

// One sample t of every lane. Plain loops over whole lanes, so that they run as vector code.
void step_lanes(Lanes& lanes, float coef, std::size_t t, ChunkLanes& chunk) {
  for (std::size_t k = 0; k < LANES; ++k) {
    const float e = (lanes.target[k] - lanes.envelope[k]) * coef + lanes.envelope[k];
    lanes.envelope[k] = e;
    chunk.envelope[t * LANES + k] = e;
  }
  for (std::size_t k = 0; k < LANES; ++k) {
    const double p = lanes.phase[k];
    chunk.phase[t * LANES + k] = p;
    // Masks rather than a branch, which would be mispredicted often. At most one of the two
    // terms is 2 pi; the other adds or subtracts an exact 0.
    const double next = p + lanes.step[k];
    lanes.phase[k] = next - (next > PI ? TWO_PI : 0.0) + (next < -PI ? TWO_PI : 0.0);
    lanes.step[k] += lanes.accel[k];
  }
}

Rotations rotations_for(double step) {
  Rotations r{};
  const double c = std::cos(step);
  const double s = std::sin(step);
  r.cos[0] = 1.0;
  r.sin[0] = 0.0;
  for (std::size_t t = 1; t < CHUNK; ++t) {
    r.cos[t] = r.cos[t - 1] * c - r.sin[t - 1] * s;
    r.sin[t] = r.sin[t - 1] * c + r.cos[t - 1] * s;
  }
  return r;
}

// The library's cosines and sines of lane k's phases in the chunk, rounded to float, where on[t]
// asks for them.
void cos_sin_floats(const ChunkLanes& chunk, std::size_t k, const int32_t* on,
                    const Rotations* rotations, float* cos_f, float* sin_f) {
  std::array<int32_t, CHUNK> quick_ok{};
  int32_t any_doubt = 0;
  if (rotations != nullptr) {
    const demo_detail::CosSin z = demo_detail::quick_cos_sin(chunk.phase[k]);
    for (std::size_t t = 0; t < CHUNK; ++t) {
      const double c = z.cos * rotations->cos[t] - z.sin * rotations->sin[t];
      const double s = z.sin * rotations->cos[t] + z.cos * rotations->sin[t];
      // Both ends of the error range round alike, so either is the float.
      cos_f[t] = static_cast<float>(c - ROTATION_ABS_ERROR);
      sin_f[t] = static_cast<float>(s - ROTATION_ABS_ERROR);
      quick_ok[t] = int32_t{cos_f[t] == static_cast<float>(c + ROTATION_ABS_ERROR)} &
                    int32_t{sin_f[t] == static_cast<float>(s + ROTATION_ABS_ERROR)};
      any_doubt |= on[t] & (quick_ok[t] ^ 1);
    }
  } else {
    for (std::size_t t = 0; t < CHUNK; ++t) {
      const double p = chunk.phase[t * LANES + k];
      const demo_detail::CosSin q = demo_detail::quick_cos_sin(p);
      cos_f[t] = static_cast<float>(q.cos);
      sin_f[t] = static_cast<float>(q.sin);
      quick_ok[t] = int32_t{demo_detail::rounds_safely(q.cos, demo_detail::QUICK_TRIG_ABS_ERROR)} &
                    int32_t{demo_detail::rounds_safely(q.sin, demo_detail::QUICK_TRIG_ABS_ERROR)} &
                    int32_t{std::fabs(p) <= demo_detail::QUICK_TRIG_LIMIT};
      any_doubt |= on[t] & (quick_ok[t] ^ 1);
    }
  }
  if (any_doubt == 0) [[likely]]
    return;
  for (std::size_t t = 0; t < CHUNK; ++t) {
    if (quick_ok[t] || !on[t]) continue;
    const double p = chunk.phase[t * LANES + k];
    cos_f[t] = static_cast<float>(std::cos(p));
    sin_f[t] = static_cast<float>(std::sin(p));
  }
}

// Adds lane k's carrier to the chunk's sums where its envelope is audible.
void add_lane(const Lanes& lanes, std::size_t k, float envelope_before, const Rotations* rotations,
              const ChunkLanes& chunk, std::size_t len, ChunkSums& sums) {
  // Toward a target of 0 the envelope only falls.
  if (lanes.target[k] == 0.0f && envelope_before <= AUDIBLE) return;
  std::array<float, CHUNK> envelope{};
  for (std::size_t t = 0; t < len; ++t) envelope[t] = chunk.envelope[t * LANES + k];
  std::array<int32_t, CHUNK> on{};
  for (std::size_t t = 0; t < CHUNK; ++t) on[t] = envelope[t] > AUDIBLE;
  std::array<float, CHUNK> cos_f{};
  std::array<float, CHUNK> sin_f{};
  cos_sin_floats(chunk, k, on.data(), rotations, cos_f.data(), sin_f.data());
  const float amplitude = lanes.amplitude[k];
  for (std::size_t t = 0; t < CHUNK; ++t) {
    const float g = envelope[t] * amplitude;
    const float i = sums.i[t] + g * cos_f[t];
    const float q = sums.q[t] + g * sin_f[t];
    sums.i[t] = on[t] ? i : sums.i[t];
    sums.q[t] = on[t] ? q : sums.q[t];
  }
}

// Walks one lane's keying runs chunk by chunk.
struct RunCursor {
  std::span<const KeyRun> runs;
  std::size_t index = 0;
  std::size_t used = 0;

  const KeyRun& run() const { return runs[index]; }
  std::size_t left() const { return run().length - used; }
  void advance(std::size_t n) {
    used += n;
    if (used == run().length) ++index, used = 0;
  }
};

KORAL_VECTOR_CLONES void add_station_group(std::span<DemoStation> group,
                                           std::span<const std::vector<KeyRun>> runs, float coef,
                                           IqBlock& block) {
  Lanes lanes;
  std::array<RunCursor, LANES> cursors;
  std::vector<Rotations> rotations;
  rotations.reserve(group.size());
  std::array<const Rotations*, LANES> rotation_of{};
  for (std::size_t k = 0; k < group.size(); ++k) {
    const DemoStation& st = group[k];
    lanes.envelope[k] = st.envelope;
    lanes.amplitude[k] = st.amplitude;
    lanes.phase[k] = st.phase;
    lanes.step[k] = st.phase_step;
    lanes.accel[k] = st.phase_accel;
    cursors[k].runs = runs[k];
    if (st.phase_accel == 0.0 && std::fabs(st.phase) <= ROTATION_MAX_PHASE &&
        std::fabs(st.phase_step) <= ROTATION_MAX_STEP) {
      rotations.push_back(rotations_for(st.phase_step));
      rotation_of[k] = &rotations.back();
    }
  }
  // Samples past a short chunk's length take part in the vector loops without being used.
  ChunkLanes chunk{};
  ChunkSums sums{};
  for (std::size_t start = 0; start < block.size();) {
    std::size_t len = std::min(CHUNK, block.size() - start);
    for (std::size_t k = 0; k < group.size(); ++k) {
      len = std::min(len, cursors[k].left());
      lanes.target[k] = cursors[k].run().on ? 1.0f : 0.0f;
    }
    const std::array<float, LANES> envelope_before = lanes.envelope;
    for (std::size_t t = 0; t < len; ++t) step_lanes(lanes, coef, t, chunk);
    for (std::size_t t = 0; t < len; ++t) {
      sums.i[t] = block[start + t].real();
      sums.q[t] = block[start + t].imag();
    }
    for (std::size_t k = 0; k < group.size(); ++k) {
      add_lane(lanes, k, envelope_before[k], rotation_of[k], chunk, len, sums);
      cursors[k].advance(len);
    }
    for (std::size_t t = 0; t < len; ++t) block[start + t] = {sums.i[t], sums.q[t]};
    start += len;
  }
  for (std::size_t k = 0; k < group.size(); ++k) {
    group[k].envelope = lanes.envelope[k];
    group[k].phase = lanes.phase[k];
    group[k].phase_step = lanes.step[k];
  }
}

void add_stations(DemoBand& band, IqBlock& block) {
  std::vector<std::vector<KeyRun>> runs(band.stations.size());
  for (std::size_t k = 0; k < band.stations.size(); ++k) {
    key_station(band.stations[k], band.rng, block.size(), runs[k]);
  }
  const std::span<DemoStation> stations(band.stations);
  for (std::size_t first = 0; first < stations.size(); first += LANES) {
    const std::size_t count = std::min(LANES, stations.size() - first);
    add_station_group(stations.subspan(first, count), std::span(runs).subspan(first, count),
                      band.envelope_coef, block);
  }
}

}  // namespace

const std::array<DemoStationSpec, 23> DEMO_STATIONS = {{
    {2.35, 0.02f, 26.0f, M01},   {4.1, 0.006f, 22.0f, M02},   {6.8, 0.03f, 30.0f, M03},
    {9.25, 0.004f, 18.0f, M04},  {11.6, 0.012f, 28.0f, M05},  {14.05, 0.008f, 24.0f, M06},
    {16.9, 0.025f, 32.0f, M07},  {19.4, 0.003f, 16.0f, M08},  {21.75, 0.015f, 25.0f, M09},
    {24.2, 0.018f, 28.0f, M10},  {25.05, 0.006f, 26.0f, M11}, {25.4, 0.009f, 24.0f, M12},
    {27.85, 0.01f, 20.0f, M13},  {30.3, 0.022f, 34.0f, M14},  {33.15, 0.005f, 22.0f, M15},
    {35.6, 0.014f, 27.0f, M16},  {38.45, 0.007f, 23.0f, M17}, {41.2, 0.011f, 25.0f, M18},
    {44.7, 0.019f, 29.0f, M19},  {47.95, 0.004f, 18.0f, M20}, {51.3, 0.013f, 26.0f, M21},
    {54.85, 0.009f, 21.0f, M22}, {58.4, 0.016f, 28.0f, M23},
}};

DemoBand new_demo_band() {
  DemoBand band;
  band.rng = 0x9E3779B97F4A7C15;
  band.stations.reserve(DEMO_STATIONS.size());
  for (std::size_t k = 0; k < DEMO_STATIONS.size(); ++k) {
    const DemoStationSpec& row = DEMO_STATIONS[k];
    DemoStation st;
    st.messages.assign(row.messages.begin(), row.messages.end());
    st.elements = keying_elements(st.messages.front());
    st.phase = draw(band.rng) * TWO_PI;
    st.phase_step = ((row.offset_khz * 1000.0 + 7000000.0) - DEMO_CENTER_HZ) * TWO_PI / RATE;
    st.phase_accel = is_drifting(k) ? DRIFT_ACCEL : 0.0;
    st.samples_per_dit = saturate_trunc<uint64_t>(1.2 / static_cast<double>(row.wpm) * RATE);
    st.pause_dits = saturate_trunc<uint64_t>(draw(band.rng) * 40.0);
    st.amplitude = row.amplitude;
    band.stations.push_back(std::move(st));
  }
  band.crash_countdown = 30000;
  band.crash_left = 0;
  return band;
}

IqBlock demo_next_block(DemoBand& band, std::size_t n) {
  // Every block draws all its noise, then all its crashes, then each station in turn, so the
  // samples depend on how a span is split into blocks.
  IqBlock block(n);
  add_noise(band, block);
  add_crashes(band, block);
  add_stations(band, block);
  return block;
}

std::vector<uint8_t> keying_elements(std::string_view text) {
  std::vector<uint8_t> out;
  bool first_word = true;
  bool in_word = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = decode_utf8(text, pos);
    if (is_unicode_white_space(c)) {
      in_word = false;
      continue;
    }
    if (!in_word) {
      if (!first_word) out.insert(out.end(), 6, 0);
      first_word = false;
      in_word = true;
    } else {
      out.insert(out.end(), 2, 0);
    }
    const auto pattern = morse_pattern(c);
    if (!pattern) continue;
    for (const char symbol : *pattern) {
      if (symbol == '-') {
        out.insert(out.end(), {1, 1, 1, 0});
      } else {
        out.insert(out.end(), {1, 0});
      }
    }
  }
  return out;
}

}  // namespace koral
