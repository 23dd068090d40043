// Synthetic recordings of a band as an operator's receiver gives it: keyed stations in complex
// white Gaussian noise, with slow fading, speed changes, sudden level steps, noise bursts and
// dropouts of digital silence or of a converter's last bit. Header only, so
// that the measuring tools of bench/ share it without the test libraries. The same description
// gives the same samples on every platform (own Gaussian draw over a standard engine).
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "morse/morse_table.hpp"
#include "platform/iq_block.hpp"

namespace koral::test {

// Signal-to-noise figures are key-down carrier power over the noise power in this bandwidth.
inline constexpr double SNR_BANDWIDTH_HZ = 2500.0;
// Rise and fall of every keying edge, raised cosine, centred on the nominal instant.
inline constexpr double EDGE_S = 0.005;

struct KeyedStation {
  double offset_hz;  // from the centre
  double snr_db;     // against the noise the recording starts with
  std::string text;  // sent over and over, a word gap after each pass
  double wpm = 20.0;
  double start_s = 0.0;
  double stop_s = std::numeric_limits<double>::infinity();  // no character starts after this
  // Characters that start at or after change_s are keyed at wpm_after.
  double change_s = std::numeric_limits<double>::infinity();
  double wpm_after = 20.0;
  // Slow fading (QSB): the level falls by up to fade_db and comes back, raised-cosine, over
  // each fade_period_s; at start_s it is at the top, snr_db.
  double fade_db = 0.0;
  double fade_period_s = 20.0;
  // A carrier held down from start_s to stop_s (or the recording's end), never keyed; the text
  // is not sent.
  bool steady = false;
};

// From at_s on, the noise (and, unless noise_only, every station with it) is db louder.
struct LevelStep {
  double at_s;
  double db;
  bool noise_only = false;
};

// A sound card or USB receiver dropping out: samples of exactly zero, or with lsb > 0 what a
// converter gives when its input falls silent, each part a random -lsb, 0 or +lsb (the last bit
// of dither; 2^-15 after a 16-bit converter).
struct Dropout {
  double at_s;
  double length_s;
  double lsb = 0.0;
};

// A noise burst over the whole band (a static crash, a neighbour's switching spike): white
// noise db above the recording's noise, switched on and off at once.
struct Burst {
  double at_s;
  double length_s;
  double db;
};

struct BandRecording {
  double sample_rate = 96000.0;
  double seconds = 10.0;
  double noise_db = -70.0;  // noise power in 2500 Hz, dB of a full-scale complex tone
  std::vector<KeyedStation> stations{};
  std::vector<LevelStep> steps{};
  std::vector<Dropout> dropouts{};
  std::vector<Burst> bursts{};
  std::uint64_t seed = 1;
};

// One sent character (' ' for a word gap) and the time from which a decoder can have it: two
// dits after the character's last element ends, five for a word gap.
struct SentCharacter {
  char ch;
  double due_s;
};

struct Keying {
  std::vector<std::pair<double, double>> marks;  // key-down intervals in seconds, in order
  std::vector<SentCharacter> sent;               // characters and word gaps, in order
};

// PARIS timing: a dit of 1.2/wpm s, dahs of 3 dits, 1 dit between elements, 3 between
// characters, 7 between words. The text is repeated from start_s, with a word gap after each
// pass; no character starts at or after stop_s or ends after until_s. Characters that start at
// or after change_s take wpm_after, and so does the gap that follows them.
inline Keying key_text(std::string_view text, double wpm, double start_s, double stop_s,
                       double until_s, double change_s = std::numeric_limits<double>::infinity(),
                       double wpm_after = 20.0) {
  Keying k;
  const bool keyable = std::any_of(text.begin(), text.end(), [](char c) {
    return morse_pattern(static_cast<char32_t>(c)).has_value();
  });
  if (!keyable) return k;
  double t = start_s;  // where the next element may start
  for (;;) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool word_end = text[i] == ' ' || i + 1 == text.size();
      const double dit = 1.2 / (t >= change_s ? wpm_after : wpm);
      if (const auto pattern = morse_pattern(static_cast<char32_t>(text[i]))) {
        double dits = -1.0;
        for (char e : *pattern) dits += (e == '-' ? 3.0 : 1.0) + 1.0;
        if (t >= stop_s || t + dits * dit + EDGE_S > until_s) return k;
        for (char e : *pattern) {
          const double end = t + (e == '-' ? 3.0 : 1.0) * dit;
          k.marks.emplace_back(t, end);
          t = end + dit;
        }
        k.sent.push_back({text[i], t + dit});  // t is one dit past the last element
        t += 2.0 * dit;
      }
      if (word_end && !k.sent.empty() && k.sent.back().ch != ' ') {
        k.sent.push_back({' ', t + 2.0 * dit});
        t += 4.0 * dit;
      }
    }
  }
}

namespace detail {

// Standard normal values by the polar method, from an engine whose output every platform
// shares (the library's normal distribution may differ from one to the next).
class Gaussian {
 public:
  explicit Gaussian(std::uint64_t seed) : engine_(seed) {}
  double operator()() {
    if (spare_) {
      spare_ = false;
      return kept_;
    }
    double u = 0.0;
    double v = 0.0;
    double s = 0.0;
    do {
      u = uniform() * 2.0 - 1.0;
      v = uniform() * 2.0 - 1.0;
      s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    kept_ = v * f;
    spare_ = true;
    return u * f;
  }

 private:
  double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  std::mt19937_64 engine_;
  double kept_ = 0.0;
  bool spare_ = false;
};

// The keying envelope: 0 or 1 with raised-cosine edges of EDGE_S around each mark's ends.
inline double envelope(const std::vector<std::pair<double, double>>& marks, std::size_t& at,
                       double t) {
  constexpr double half = EDGE_S / 2.0;
  while (at < marks.size() && marks[at].second + half <= t) ++at;
  if (at == marks.size()) return 0.0;
  const auto [on, off] = marks[at];
  if (t <= on - half) return 0.0;
  auto edge = [](double x) { return 0.5 - 0.5 * std::cos(std::numbers::pi * x / EDGE_S); };
  if (t < on + half) return edge(t - (on - half));
  if (t <= off - half) return 1.0;
  return 1.0 - edge(t - (off - half));
}

// The station's amplitude factor of its slow fading at t.
inline double fading(const KeyedStation& s, double t) {
  if (s.fade_db == 0.0) return 1.0;
  const double down =
      0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (t - s.start_s) / s.fade_period_s);
  return std::pow(10.0, -s.fade_db * down / 20.0);
}

}  // namespace detail

// The sample at time t, within 0..n.
inline std::size_t sample_at(double t, double fs, std::size_t n) {
  return std::min(n, static_cast<std::size_t>(std::max(0.0, t * fs)));
}

// The amplitude of a complex tone of snr_db against noise of noise_db in 2500 Hz.
inline double carrier_amplitude(double noise_db, double snr_db) {
  return std::sqrt(std::pow(10.0, (noise_db + snr_db) / 10.0));
}

// The stations' keying as make_recording sends it, one entry per station.
inline std::vector<Keying> recording_keying(const BandRecording& r) {
  std::vector<Keying> out;
  for (const KeyedStation& s : r.stations) {
    if (s.steady) {
      out.push_back({.marks = {{s.start_s, std::min(s.stop_s, r.seconds)}}, .sent = {}});
      continue;
    }
    out.push_back(key_text(s.text, s.wpm, s.start_s, s.stop_s, r.seconds, s.change_s, s.wpm_after));
  }
  return out;
}

inline std::vector<IqSample> make_recording(const BandRecording& r) {
  const double fs = r.sample_rate;
  const auto n = static_cast<std::size_t>(std::llround(r.seconds * fs));
  // Noise power over the whole rate: the power in 2500 Hz spread over fs.
  const double sigma = std::sqrt(std::pow(10.0, r.noise_db / 10.0) * fs / SNR_BANDWIDTH_HZ / 2.0);
  detail::Gaussian gauss(r.seed);
  std::vector<std::complex<double>> noise(n);
  for (auto& s : noise) {
    const double re = gauss();
    s = std::complex<double>(re, gauss()) * sigma;
  }
  // Bursts draw on a stream of their own, so that they leave the noise around them as it was.
  detail::Gaussian burst_gauss(r.seed ^ 0x9E3779B97F4A7C15ull);
  for (const Burst& b : r.bursts) {
    const double g = sigma * std::pow(10.0, b.db / 20.0);
    for (std::size_t i = sample_at(b.at_s, fs, n); i < sample_at(b.at_s + b.length_s, fs, n); ++i) {
      const double re = burst_gauss();
      noise[i] += std::complex<double>(re, burst_gauss()) * g;
    }
  }
  std::vector<std::complex<double>> stations(n);
  const std::vector<Keying> keying = recording_keying(r);
  for (std::size_t k = 0; k < r.stations.size(); ++k) {
    const KeyedStation& st = r.stations[k];
    const double a = carrier_amplitude(r.noise_db, st.snr_db);
    const std::complex<double> turn = std::polar(1.0, 2.0 * std::numbers::pi * st.offset_hz / fs);
    std::complex<double> phasor = std::polar(1.0, 0.7 * static_cast<double>(k));
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / fs;
      const double e = detail::envelope(keying[k].marks, at, t);
      if (e > 0.0) stations[i] += a * e * detail::fading(st, t) * phasor;
      phasor *= turn;
      if (i % 4096 == 0) phasor /= std::abs(phasor);
    }
  }
  // Gains in force from each step on, steps in time order.
  std::vector<LevelStep> steps = r.steps;
  std::stable_sort(steps.begin(), steps.end(),
                   [](const LevelStep& a, const LevelStep& b) { return a.at_s < b.at_s; });
  std::vector<IqSample> out(n);
  double noise_gain = 1.0;
  double station_gain = 1.0;
  std::size_t next_step = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / fs;
    for (; next_step < steps.size() && steps[next_step].at_s <= t; ++next_step) {
      const double g = std::pow(10.0, steps[next_step].db / 20.0);
      noise_gain *= g;
      if (!steps[next_step].noise_only) station_gain *= g;
    }
    const std::complex<double> s = noise[i] * noise_gain + stations[i] * station_gain;
    out[i] = IqSample(static_cast<float>(s.real()), static_cast<float>(s.imag()));
  }
  std::mt19937_64 bits(r.seed + 1);
  for (const Dropout& d : r.dropouts) {
    const auto lsb = static_cast<float>(d.lsb);
    auto part = [&] { return static_cast<float>(static_cast<int>(bits() % 3) - 1) * lsb; };
    for (std::size_t i = sample_at(d.at_s, fs, n); i < sample_at(d.at_s + d.length_s, fs, n); ++i) {
      const float re = part();
      out[i] = IqSample(re, part());
    }
  }
  return out;
}

}  // namespace koral::test
