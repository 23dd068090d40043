/*
 * Orders the call list and carries the tune box from its opening to the tuning. open_tune_box
 * fills the text field from the receive frequency. tune_from_text parses that field as kHz, checks
 * it against the frame's slice in Hz and only then touches the settings and the view.
 */
#include "ui/call_windows.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/utf8.hpp"
#include "ui/app.hpp"

namespace koral {

namespace {

// Numbers ascending, a NaN after every number (the engine's list holds none).
bool frequency_before(double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); }

}  // namespace

void sort_calls_for_list(std::vector<CallEntry>& calls, std::uint64_t column) {
  // std::string compares byte by byte as unsigned bytes, a prefix before the longer text.
  switch (column) {
    case SORT_BY_UTC:
      std::stable_sort(calls.begin(), calls.end(),
                       [](const CallEntry& a, const CallEntry& b) { return b.utc < a.utc; });
      break;
    case SORT_BY_CALL:
      std::stable_sort(calls.begin(), calls.end(),
                       [](const CallEntry& a, const CallEntry& b) { return a.call < b.call; });
      break;
    default:
      std::stable_sort(calls.begin(), calls.end(), [](const CallEntry& a, const CallEntry& b) {
        // The sort needs a strict weak ordering, which a plain < is not once a NaN is in the list.
        return frequency_before(a.freq_hz, b.freq_hz);
      });
      break;
  }
}

std::optional<double> parse_tune_khz(std::string_view typed) {
  std::string text;
  for (const char c : trim_white_space(typed)) {
    if (c == ' ') continue;
    // "14 074,5" becomes 14074.5, but "14.074,5" becomes 14.074.5 and is refused below, as the
    // parser stops at the second point.
    text += c == ',' ? '.' : c;
  }
  std::string_view number = text;
  // A leading "+" is a number's sign as much as "-"; the parser below takes only the latter.
  if (number.size() > 1 && number.front() == '+' && number[1] != '-') number.remove_prefix(1);
  if (number.empty() || number.find('(') != std::string_view::npos) return std::nullopt;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

std::string tune_text_of(double rx_hz) {
  char text[64];
  // Rounds to 10 Hz: 7,040,123 Hz shows as 7040.12, so confirming the text unchanged asks for
  // 7,040,120 Hz.
  std::snprintf(text, sizeof text, "%.2f", rx_hz / 1000.0);
  return text;
}

void open_tune_box(App& app) {
  app.call_windows.tune_text = tune_text_of(app.settings.rx_hz);
  app.windows.tune_open = true;
}

TuneResult tune_from_text(App& app, const FrameInputs& frame) {
  const std::optional<double> khz = parse_tune_khz(app.call_windows.tune_text);
  if (!khz) return TuneResult::Ignored;
  const double f = *khz * 1000.0;
  // Written as a negated <= so that a typed "nan", which the parser accepts, lands here too.
  if (!(std::abs(f - frame.centre) <= frame.span * 0.5)) {
    app.status_line = std::string(OUT_OF_BAND);
    return TuneResult::OutOfBand;
  }
  // The |= keeps a change already flagged when tune_to returns false.
  app.engine.params_changed |= tune_to(app.settings, app.view, f, frame);
  app.view.view_center_hz = f;
  return TuneResult::Tuned;
}

}  // namespace koral
