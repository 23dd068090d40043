// Recordings of the test support's generator (tests/support/keyed_band.hpp) run through the real
// pipeline as the engine runs it: blocks of 10 ms, the snapshots and the call map brought up to
// date every 100 ms of signal.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/pipeline.hpp"
#include "engine/pipeline_signals.hpp"
#include "engine/snapshots.hpp"
#include "support/keyed_band.hpp"

namespace koral::test {

inline constexpr double BAND_CENTRE_HZ = 7030000.0;
inline constexpr std::int64_t BAND_T0 = 1709642040;
inline constexpr double BAND_HZ_PER_BIN = 46.875;  // at 48, 96 and 192 kHz

struct Heard {
  std::vector<DecoderSnapshot> last;           // the snapshots of the last publication
  std::set<std::string> calls;                 // the call list at the end
  std::vector<std::string> off_station;        // decoders seen away from every station, with when
  std::map<std::uint64_t, std::string> texts;  // the last text of every decoder, by id
};

// A decoded text as ASCII, the idle marker shown as '>'.
inline std::string text_of(const std::vector<TextEntry>& text) {
  std::string out;
  for (const TextEntry& e : text) out += e.ch == IDLE_MARK ? '>' : static_cast<char>(e.ch);
  return out;
}

// `at_publication` sees the snapshots and the time of each publication.
template <class Visit>
Heard listen(const BandRecording& r, Visit at_publication) {
  const std::vector<IqSample> x = make_recording(r);
  Pipeline p = pipeline_new(r.sample_rate, BAND_CENTRE_HZ, 300.0f);
  const EngineParams params = default_params();
  AudioOutput out;
  const auto block = static_cast<std::size_t>(r.sample_rate / 100.0);
  Heard heard;
  for (std::size_t b = 1; b * block <= x.size(); ++b) {
    IqBlock samples(x.begin() + static_cast<std::ptrdiff_t>((b - 1) * block),
                    x.begin() + static_cast<std::ptrdiff_t>(b * block));
    process_block(p, samples, params, out);
    if (b % 10 != 0) continue;
    const double t = static_cast<double>(b) / 100.0;
    heard.last = publish_decoders(p, BAND_T0 + static_cast<std::int64_t>(t));
    for (const DecoderSnapshot& s : heard.last) {
      heard.texts[s.id] = text_of(s.text);
      const bool near = std::any_of(r.stations.begin(), r.stations.end(), [&](const auto& st) {
        return std::abs(s.freq_hz - (BAND_CENTRE_HZ + st.offset_hz)) <= 1.5 * BAND_HZ_PER_BIN;
      });
      if (!near && heard.off_station.size() < 10) {
        heard.off_station.push_back(std::to_string(s.freq_hz - BAND_CENTRE_HZ) + " Hz at " +
                                    std::to_string(t) + " s");
      }
    }
    at_publication(heard.last, t);
  }
  for (const CallEntry& e : call_list(p.calls)) heard.calls.insert(e.call);
  return heard;
}

inline Heard listen(const BandRecording& r) {
  return listen(r, [](const std::vector<DecoderSnapshot>&, double) {});
}

// The characters and word gaps a station sent, as one text.
inline std::string sent_text(const BandRecording& r, std::size_t station) {
  // Held here: a loop over a member of the temporary would read it after it is gone.
  const std::vector<Keying> keying = recording_keying(r);
  std::string sent;
  for (const SentCharacter& c : keying[station].sent) sent += c.ch;
  return sent;
}

}  // namespace koral::test
