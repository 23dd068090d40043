// Signals and settings shared by the pipeline, decoder-pool and snapshot tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/signals.hpp"
#include "engine/decoder_pool.hpp"
#include "engine/engine_params.hpp"
#include "morse/morse_table.hpp"
#include "platform/iq_block.hpp"

namespace koral::test {

// The values the settings start with, as the user interface would hand them to the engine.
inline EngineParams default_params(double rx_hz = 7024180.0) {
  EngineParams p;
  p.rx_hz = rx_hz;
  p.max_decoders = 120;
  p.filter_bw = 300.0f;
  p.pitch = 500.0f;
  p.volume = 0.5f;
  p.anticlick = true;
  return p;
}

// The keying of a text, one entry per dit (true = key down), standard Morse timing, with a
// word gap after the last word so that it can be repeated.
inline std::vector<bool> keying(std::string_view text) {
  std::vector<bool> out;
  auto gap = [&](int dits) { out.insert(out.end(), static_cast<std::size_t>(dits), false); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') {
      gap(4);  // the three of the character gap are already there
      continue;
    }
    const auto pattern = morse_pattern(static_cast<char32_t>(text[i]));
    if (!pattern) continue;
    for (char e : *pattern) {
      out.insert(out.end(), e == '-' ? 3 : 1, true);
      gap(1);
    }
    gap(2);
  }
  gap(4);
  return out;
}

// A tone at hz (offset from the centre) keyed with `text` at wpm, repeated over n samples. The
// keying edges rise and fall with a 2-ms time constant, as a transmitter's do, so that clicks
// do not spread over the neighbouring bins.
inline std::vector<IqSample> keyed_tone(double fs, double hz, double amplitude,
                                        std::string_view text, double wpm, std::size_t n) {
  const std::vector<bool> keys = keying(text);
  const double samples_per_dit = 1.2 / wpm * fs;
  const double coef = 1.0 - std::exp(-1.0 / (0.002 * fs));
  double envelope = 0.0;
  std::vector<IqSample> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto dit = static_cast<std::size_t>(static_cast<double>(i) / samples_per_dit);
    envelope += ((keys[dit % keys.size()] ? 1.0 : 0.0) - envelope) * coef;
    const double x = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / fs;
    out[i] = IqSample(static_cast<float>(envelope * amplitude * std::cos(x)),
                      static_cast<float>(envelope * amplitude * std::sin(x)));
  }
  return out;
}

// The words of a text, split at spaces.
inline std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) out.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// A decoder's text as ASCII, the idle marker shown as '>'.
inline std::string ascii_text(const DecodedText& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i].ch;
    out += c == IDLE_MARK ? '>' : c < 0x80 ? static_cast<char>(c) : '?';
  }
  return out;
}

// The detection bin of an offset from the centre.
inline double detection_bin(double fs, std::size_t bins, double offset_hz) {
  return offset_hz / (fs / static_cast<double>(bins)) + static_cast<double>(bins / 2);
}

}  // namespace koral::test
