/*
 * Builds the first published state, fills and resets the waterfall ring, and turns a played file's
 * start time and position into a clock text. A reset swaps in buffers that fresh_ring allocated
 * beforehand; from then on push_row takes only rows of the new width. The clock text goes from the
 * QTR numbers through civil_to_unix to utc_from_unix, and an overflow on the way travels as an
 * empty optional through add and mul, so the result needs one check at the end.
 */
#include "engine/engine_state.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "demo/demo_band.hpp"
#include "engine/pipeline.hpp"
#include "platform/utc.hpp"

namespace koral {

namespace {

using Int = std::int64_t;
constexpr Int INT_MAX64 = std::numeric_limits<Int>::max();
constexpr Int INT_MIN64 = std::numeric_limits<Int>::min();

// The QTR numbers come from a file, so every step of the date arithmetic is checked.
std::optional<Int> add(std::optional<Int> a, std::optional<Int> b) {
  if (!a || !b) return std::nullopt;
  if ((*b > 0 && *a > INT_MAX64 - *b) || (*b < 0 && *a < INT_MIN64 - *b)) return std::nullopt;
  return *a + *b;
}

std::optional<Int> mul(std::optional<Int> a, std::optional<Int> b) {
  if (!a || !b) return std::nullopt;
  const Int x = *a, y = *b;
  if (x == 0 || y == 0) return Int{0};
  // Dividing the limit tests the product without forming it, since signed overflow is undefined.
  // Each pair of signs has its own limit, and INT_MIN64 is only divided by a positive number,
  // because its quotient by -1 would itself overflow.
  const bool fits = x > 0 ? (y > 0 ? x <= INT_MAX64 / y : y >= INT_MIN64 / x)
                          : (y > 0 ? x >= INT_MIN64 / y : y >= INT_MAX64 / x);
  if (!fits) return std::nullopt;
  return x * y;
}

// Division and remainder rounding toward minus infinity; d > 0.
Int floor_div(Int a, Int d) { return a / d - (a % d < 0 ? 1 : 0); }
// The result is in 0..d-1 for negative a too: floor_mod(-1, 12) is -1 - (-1) * 12 = 11.
Int floor_mod(Int a, Int d) { return a - floor_div(a, d) * d; }

void append_two_digits(std::string& out, std::uint32_t value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

bool is_qtr_key(const std::string& tag) {
  if (tag.size() != 3) return false;
  constexpr std::string_view key = "QTR";
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = tag[i];
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper != key[i]) return false;
  }
  return true;
}

}  // namespace

EngineState new_engine_state() {
  EngineState state;
  FreshRing fresh = fresh_ring(waterfall_size(DEMO_SAMPLE_RATE));
  reset_ring(state, fresh);
  state.status = STATUS_STOPPED;
  state.sample_rate = DEMO_SAMPLE_RATE;
  state.centre_hz = DEMO_CENTER_HZ;
  // Needs the width that reset_ring has just set.
  state.hz_per_bin = state.sample_rate / static_cast<double>(state.waterfall_width);
  state.noise_floor_db = START_NOISE_FLOOR_DB;
  state.dsp_load = 0.0f;
  state.rx_level_db = NO_LEVEL_DB;
  return state;
}

void push_row(WaterfallRing& ring, std::span<const std::uint8_t> row) {
  // A wider row would spill into its neighbour or past the buffer, and zero rows would make the
  // modulo below divide by zero.
  if (row.size() != ring.waterfall_width || ring.waterfall_rows == 0) return;
  if (!row.empty()) {
    std::memcpy(ring.waterfall.data() + ring.waterfall_head * ring.waterfall_width, row.data(),
                row.size());
  }
  // The head is the row written next, which in a full ring is the oldest.
  ring.waterfall_head = (ring.waterfall_head + 1) % ring.waterfall_rows;
  ring.waterfall_filled = std::min(ring.waterfall_filled + 1, ring.waterfall_rows);
  ++ring.waterfall_version;
  ++ring.rows_pushed;
}

FreshRing fresh_ring(std::uint64_t width) {
  return FreshRing{.pixels = std::vector<std::uint8_t>(width * WATERFALL_ROWS, 0),
                   .spectrum = std::vector<float>(width, NO_LEVEL_DB)};
}

void reset_ring(EngineState& state, FreshRing& fresh) {
  state.waterfall.swap(fresh.pixels);
  state.spectrum.swap(fresh.spectrum);
  state.waterfall_width = state.spectrum.size();
  state.waterfall_rows = WATERFALL_ROWS;
  state.waterfall_head = 0;
  state.waterfall_filled = 0;
  // The version restarts with the new ring, while rows_pushed is left to run on.
  state.waterfall_version = 0;
  state.decoders.clear();
}

std::optional<std::int64_t> civil_to_unix(std::span<const std::int64_t> numbers) {
  if (numbers.size() < 5) return std::nullopt;
  const Int year = numbers[0], month = numbers[1], day = numbers[2];
  const Int hour = numbers[3], minute = numbers[4];
  const Int second = numbers.size() > 5 ? numbers[5] : 0;

  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  const std::optional<Int> y = month <= 2 ? add(year, -1) : std::optional<Int>(year);
  if (!y) return std::nullopt;
  const Int era = floor_div(*y, 400);
  const Int yoe = *y - 400 * era;  // 0..399, so the day of the era below cannot overflow
  const std::optional<Int> month_index = add(month, 9);
  if (!month_index) return std::nullopt;
  // March becomes 0 and February 11.
  const Int shifted_month = floor_mod(*month_index, 12);
  // The fraction gives the days before the month: for April, (153 * 1 + 2) / 5 = 31.
  const std::optional<Int> doy = add(add((153 * shifted_month + 2) / 5, day), -1);
  const std::optional<Int> doe = add(365 * yoe + yoe / 4 - yoe / 100, doy);
  // For 1 January 1970, y is 1969, era 4, yoe 369 and doe 135080, so 4 * 146097 + 135080 - 719468
  // = 0.
  const std::optional<Int> days = add(add(mul(146097, era), doe), -719468);
  return add(add(add(mul(86400, days), mul(3600, hour)), mul(60, minute)), second);
}

std::optional<std::string> playback_clock(const std::vector<InfoEntry>& info,
                                          std::uint64_t position, std::uint32_t sample_rate) {
  const auto qtr =
      std::find_if(info.begin(), info.end(), [](const InfoEntry& e) { return is_qtr_key(e.tag); });
  if (qtr == info.end() || sample_rate == 0) return std::nullopt;
  const std::vector<std::int64_t> numbers = qtr_numbers(qtr->value);
  const std::uint64_t played = position / sample_rate;
  if (played > static_cast<std::uint64_t>(INT_MAX64)) return std::nullopt;
  const std::optional<Int> at = add(civil_to_unix(numbers), static_cast<Int>(played));
  if (!at) return std::nullopt;
  const UtcDateTime t = utc_from_unix(*at);
  std::string text;
  // Only the time of day is shown, so a start at 23:59:50 reads 00:00:05 after 15 seconds.
  append_two_digits(text, t.hour);
  text += ':';
  append_two_digits(text, t.minute);
  text += ':';
  append_two_digits(text, t.second);
  text += " UTC";
  return text;
}

}  // namespace koral
