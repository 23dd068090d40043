// Decoding accuracy as CW decoders are compared: one keyed station in complex white Gaussian
// noise, through the real pipeline (10-ms blocks, snapshots and the call list every 100 ms of
// signal, as the engine runs them). Prints a table against the signal-to-noise ratio of the
// character error rate, of the call reaching the call list, of the first character sent being
// the first decoded, and of the characters decoded from noise after the station stopped; the
// ratio from which the error rate stays below 1 %; the same figures at other speeds, for a
// station that changes speed and for one in slow fading; and what pure noise gives.
//
//   koral_accuracy [--seeds N] [--jobs N]
//
// The signal-to-noise ratio is the key-down carrier power over the noise power in 2500 Hz. The
// station keys PARIS timing with 5-ms raised-cosine edges, 60 s of text a run, then stops; 10 s
// of noise follow. The character error rate is the edit distance between what the station's
// decoders decoded from 10 s after the first of them started until 2 s after the station
// stopped and what was sent over the same time (word gaps count as one character each, as
// spaces), over the characters sent; both ends of the sent text may shift by up to three
// characters, so that a character decoded just before or after the cut counts for nothing. The
// characters after the stop are those every decoder decoded from the word gap after the last
// character sent until 10 s after its last element.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "default_params.hpp"
#include "engine/pipeline.hpp"
#include "engine/snapshots.hpp"
#include "support/keyed_band.hpp"
#include "support/text_alignment.hpp"

namespace koral {
namespace {

constexpr double FS = 48000.0;
constexpr double CENTRE = 7030000.0;
constexpr double OFFSET_HZ = 4000.0;
constexpr double LEAD_S = 0.5;      // noise before the first key-down
constexpr double TEXT_S = 60.0;     // of keying
constexpr double CER_TAIL_S = 2.0;  // after the stop, for the last gaps to be judged
constexpr double QUIET_S = 10.0;    // after the stop, in which nothing should be decoded
constexpr double TAIL_S = QUIET_S + 0.5;
constexpr double SETTLE_S = 10.0;
constexpr double NOISE_S = 600.0;  // of pure noise
constexpr std::size_t SHIFT = 3;   // characters either end of the sent text may move
constexpr std::int64_t T0 = 1709642040;
constexpr std::string_view CALL = "QK4BLW";
constexpr std::string_view TEXT =
    "CQ CQ DE QK4BLW QK4BLW PSE K GM OM TNX FER CALL UR RST 579 5NN NAME PAOLO QTH TORINO "
    "HW? QK4BLW DE K RIG 100W ANT DIPOLE WX SUNNY 22C 73 QK4BLW";

struct Run {
  double snr_db;
  double wpm;
  std::uint64_t seed;
  bool noise_only = false;
  double wpm_after = 0.0;  // from half the text on, when not 0
  double fade_db = 0.0;    // slow fading, 20-s period, at the top at the start
};

struct Outcome {
  std::size_t errors = 0;
  std::size_t sent = 0;  // characters and word gaps sent after the cut
  bool listed = false;   // the station's call reached the call list
  std::uint64_t decoders = 0;
  std::size_t elsewhere = 0;   // decoders away from the station
  std::size_t characters = 0;  // decoded by every decoder, spaces aside
  std::size_t after_stop = 0;  // characters decoded after the station stopped
  bool first_right = false;    // the first character decoded is the first one sent
  std::set<std::string> calls;
};

// A decoder's text as it grows, each character with the time it was decoded. The text keeps
// only its newest entries, so the new ones are found by how far the old ones moved.
struct FollowedText {
  std::vector<TextEntry> last;
  std::string text;
  std::vector<double> at_s;
  std::uint64_t created_line = 0;
  bool near_station = false;

  void take(const DecodedText& now, double t) {
    std::vector<TextEntry> entries;
    now.append_to(entries);
    std::size_t moved = 0;
    if (entries.size() == last.size()) {
      while (moved < last.size() && !std::equal(last.begin() + static_cast<std::ptrdiff_t>(moved),
                                                last.end(), entries.begin())) {
        ++moved;
      }
    }
    const std::size_t fresh = entries.size() - (last.size() - moved);
    for (std::size_t i = entries.size() - fresh; i < entries.size(); ++i) {
      const char32_t c = entries[i].ch;
      // The idle marker and its space read as one word gap.
      if (c == IDLE_MARK) continue;
      text += c < 0x80 ? static_cast<char>(c) : '*';
      at_s.push_back(t);
    }
    last = std::move(entries);
  }
};

// Single spaces between words, none at either end.
std::string words_only(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

Outcome listen(const Run& run) {
  test::BandRecording r{.sample_rate = FS,
                        .seconds = run.noise_only ? NOISE_S : LEAD_S + TEXT_S + TAIL_S,
                        .noise_db = -70.0,
                        .seed = run.seed};
  if (!run.noise_only) {
    r.stations = {{.offset_hz = OFFSET_HZ,
                   .snr_db = run.snr_db,
                   .text = std::string(TEXT),
                   .wpm = run.wpm,
                   .start_s = LEAD_S,
                   .stop_s = LEAD_S + TEXT_S,
                   .fade_db = run.fade_db}};
    if (run.wpm_after > 0.0) {
      r.stations[0].change_s = LEAD_S + TEXT_S / 2.0;
      r.stations[0].wpm_after = run.wpm_after;
    }
  }
  const std::vector<IqSample> x = test::make_recording(r);
  const EngineParams params = default_params();
  Pipeline p = pipeline_new(FS, CENTRE, params.filter_bw);
  AudioOutput output;
  const auto block = static_cast<std::size_t>(FS / 100.0);
  const double station_bin = OFFSET_HZ / (FS / static_cast<double>(p.bins));
  std::map<std::uint64_t, FollowedText> texts;
  Outcome out;
  for (std::size_t b = 1; b * block <= x.size(); ++b) {
    IqBlock samples(x.begin() + static_cast<std::ptrdiff_t>((b - 1) * block),
                    x.begin() + static_cast<std::ptrdiff_t>(b * block));
    process_block(p, samples, params, output);
    const double t = static_cast<double>(b) / 100.0;
    for (const Decoder& d : p.decoders) {
      FollowedText& f = texts[d.id];
      f.created_line = d.created_line;
      const double offset = static_cast<double>(d.bin) - static_cast<double>(p.bins / 2);
      f.near_station = f.near_station || std::abs(offset - station_bin) <= 1.5;
      f.take(d.text, t);
    }
    if (b % 10 != 0) continue;
    publish_decoders(p, T0 + static_cast<std::int64_t>(t));
    for (const auto& [call, entry] : p.calls) out.calls.insert(call);
  }
  out.listed = out.calls.contains(std::string(CALL));
  out.decoders = p.next_id - 1;
  for (const auto& [id, f] : texts) {
    out.characters += static_cast<std::size_t>(
        std::count_if(f.text.begin(), f.text.end(), [](char c) { return c != ' '; }));
    out.elsewhere += f.near_station ? 0 : 1;
  }
  if (run.noise_only) return out;

  const std::vector<test::Keying> keying = test::recording_keying(r);
  const double last_dit = 1.2 / (run.wpm_after > 0.0 ? run.wpm_after : run.wpm);
  const double stopped_s = keying[0].marks.back().second;
  for (const auto& [id, f] : texts) {
    for (std::size_t i = 0; i < f.text.size(); ++i) {
      const double t = f.at_s[i];
      const bool quiet = t > stopped_s + 5.0 * last_dit && t <= stopped_s + QUIET_S;
      out.after_stop += quiet && f.text[i] != ' ' ? 1 : 0;
    }
  }

  // What the station's decoders decoded from 10 s after the first of them started.
  double cut_s = LEAD_S + SETTLE_S;
  const double end_s = LEAD_S + TEXT_S + CER_TAIL_S;
  bool first = true;
  std::string heard;
  for (const auto& [id, f] : texts) {
    if (!f.near_station) continue;
    if (first) {
      cut_s = static_cast<double>(f.created_line) * 0.005 + SETTLE_S;
      const std::string decoded = words_only(f.text);
      out.first_right = !decoded.empty() && decoded[0] == TEXT[0];
    }
    first = false;
    for (std::size_t i = 0; i < f.text.size(); ++i) {
      if (f.at_s[i] >= cut_s && f.at_s[i] <= end_s) heard += f.text[i];
    }
    heard += ' ';
  }
  heard = words_only(heard);
  std::string sent;
  std::vector<double> due;
  for (const test::SentCharacter& c : keying[0].sent) {
    sent += c.ch;
    due.push_back(c.due_s);
  }
  auto index_at = [&](double s) {
    return static_cast<std::size_t>(std::lower_bound(due.begin(), due.end(), s) - due.begin());
  };
  const std::size_t from = std::min(index_at(cut_s), sent.size());
  const std::size_t to = sent.size();
  out.sent = words_only(std::string_view(sent).substr(from)).size();
  out.errors = out.sent + heard.size();
  for (std::size_t a = from > SHIFT ? from - SHIFT : 0; a <= std::min(from + SHIFT, to); ++a) {
    for (std::size_t e = std::max(a, to > SHIFT ? to - SHIFT : 0); e <= to; ++e) {
      const std::string part = words_only(std::string_view(sent).substr(a, e - a));
      out.errors = std::min(out.errors, test::edit_distance(part, heard));
    }
  }
  return out;
}

// Every run, on `jobs` threads; the outcomes do not depend on their number.
std::vector<Outcome> listen_all(const std::vector<Run>& runs, unsigned jobs) {
  std::vector<Outcome> out(runs.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned j = 0; j < jobs; ++j) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < runs.size(); i = next++) out[i] = listen(runs[i]);
    });
  }
  for (std::thread& w : workers) w.join();
  return out;
}

struct Point {
  double cer = 0.0;
  unsigned listed = 0;
  unsigned first_right = 0;
  std::size_t after_stop = 0;    // characters, over every run
  unsigned runs_after_stop = 0;  // runs with any
  std::size_t elsewhere = 0;
};

Point summary(std::span<const Outcome> outcomes) {
  std::size_t errors = 0;
  std::size_t sent = 0;
  Point point;
  for (const Outcome& o : outcomes) {
    errors += o.errors;
    sent += o.sent;
    point.listed += o.listed ? 1 : 0;
    point.first_right += o.first_right ? 1 : 0;
    point.after_stop += o.after_stop;
    point.runs_after_stop += o.after_stop > 0 ? 1 : 0;
    point.elsewhere += o.elsewhere;
  }
  point.cer = sent > 0 ? static_cast<double>(errors) / static_cast<double>(sent) : 1.0;
  return point;
}

// The columns every table shares, from the CER on.
void print_point(const Point& point, unsigned seeds) {
  std::printf("%.2f %% | %u of %u | %u of %u | %.2f (%u of %u) |", 100.0 * point.cer, point.listed,
              seeds, point.first_right, seeds,
              static_cast<double>(point.after_stop) / static_cast<double>(seeds),
              point.runs_after_stop, seeds);
}

constexpr const char* USAGE =
    "usage: koral_accuracy [--seeds N] [--jobs N]\n"
    "  --seeds N  noise seeds (runs) a point, 1 to 256, default 8\n"
    "  --jobs N   runs at the same time, 1 to 256, default 1\n";

int usage() {
  std::fputs(USAGE, stderr);
  return 2;
}

bool parse_count(const char* text, unsigned& out) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || v == 0 || v > 256) return false;
  out = static_cast<unsigned>(v);
  return true;
}

// A case at +10 dB besides the SNR table.
struct Case {
  const char* name;
  double wpm;
  double wpm_after = 0.0;
  double fade_db = 0.0;
};

int run(unsigned seeds, unsigned jobs) {
  std::vector<double> snrs;
  for (int i = 0; i <= 13; ++i) snrs.push_back(-9.5 + 1.5 * i);
  const Case cases[] = {
      {"12 WPM", 12.0},
      {"30 WPM", 30.0},
      {"40 WPM", 40.0},
      {"18 then 28 WPM", 18.0, 28.0},
      {"slow fading, 0 to -10 dB", 20.0, 0.0, 10.0},
  };
  std::vector<Run> runs;
  for (double snr : snrs) {
    for (unsigned s = 0; s < seeds; ++s) runs.push_back({snr, 20.0, 1000 + s});
  }
  for (const Case& c : cases) {
    for (unsigned s = 0; s < seeds; ++s) {
      runs.push_back({.snr_db = 10.0,
                      .wpm = c.wpm,
                      .seed = 2000 + s,
                      .wpm_after = c.wpm_after,
                      .fade_db = c.fade_db});
    }
  }
  runs.push_back({.snr_db = 0.0, .wpm = 20.0, .seed = 3000, .noise_only = true});
  const std::vector<Outcome> outcomes = listen_all(runs, jobs);
  const std::span<const Outcome> all(outcomes);

  std::printf("One station at %.0f Hz in white Gaussian noise, %g kHz, %u runs of %g s a point.\n",
              OFFSET_HZ, FS / 1000.0, seeds, TEXT_S);
  std::printf("SNR: key-down carrier over the noise in 2500 Hz. CER: after the first 10 s.\n");
  std::printf("After the stop: characters decoded in the %g s after the station stopped, per run\n",
              QUIET_S);
  std::printf("(and the runs with any).\n\n");
  std::printf(
      "| SNR (dB) | CER at 20 WPM | call listed | first character right | after the stop | "
      "decoders elsewhere |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|\n");
  double below = std::nan("");
  for (std::size_t i = 0; i < snrs.size(); ++i) {
    const Point point = summary(all.subspan(i * seeds, seeds));
    std::printf("| %+.1f | ", snrs[i]);
    print_point(point, seeds);
    std::printf(" %zu |\n", point.elsewhere);
    if (std::isnan(below) && point.cer < 0.01) below = snrs[i];
  }
  if (std::isnan(below)) {
    std::printf("\nCER below 1 %%: not within the table\n");
  } else {
    std::printf("\nCER below 1 %% from %+.1f dB\n", below);
  }
  std::printf(
      "\n| at +10 dB | CER | call listed | first character right | after the stop |\n"
      "|---|---:|---:|---:|---:|\n");
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    std::printf("| %s | ", cases[k].name);
    print_point(summary(all.subspan((snrs.size() + k) * seeds, seeds)), seeds);
    std::printf("\n");
  }
  const Outcome& pure = outcomes.back();
  std::printf("\nPure noise, %g s: %llu decoders started, %zu characters, %zu calls listed\n",
              NOISE_S, static_cast<unsigned long long>(pure.decoders), pure.characters,
              pure.calls.size());
  return 0;
}

}  // namespace
}  // namespace koral

int main(int argc, char** argv) {
  unsigned seeds = 8;
  unsigned jobs = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(koral::USAGE, stdout);
      return 0;
    }
    if (i + 1 >= argc) return koral::usage();
    if (a == "--seeds" && koral::parse_count(argv[++i], seeds)) continue;
    if (a == "--jobs" && koral::parse_count(argv[++i], jobs)) continue;
    return koral::usage();
  }
  return koral::run(seeds, jobs);
}
