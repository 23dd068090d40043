// WAV files: the RIFF LIST/INFO metadata that the recorder writes and the player reads back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace koral {

// A tag of three or four ASCII letters; in the file it is padded with spaces to four bytes.
struct InfoEntry {
  std::string tag;
  std::string value;

  friend bool operator==(const InfoEntry&, const InfoEntry&) = default;
};

// The highest centre frequency a QRG entry may name.
inline constexpr double WAV_QRG_MAX_HZ = 10e9;

// The centre frequency of a recording from its QRG entry. Values below 1000 are MHz, below
// 100000 kHz, otherwise Hz; a result outside 0 < f <= WAV_QRG_MAX_HZ counts as no entry.
std::optional<double> wav_qrg_hz(const std::vector<InfoEntry>& info);

// The ASCII digits and points of a text, in order.
std::string qrg_digits(std::string_view text);

// The decimal numbers between the non-digit characters of a text; those beyond 64 bits are
// left out. "2024-03-05 07:08:09" gives 2024, 3, 5, 7, 8, 9.
std::vector<std::int64_t> qtr_numbers(std::string_view text);

// The text of a QTR entry: the UTC date and time of `unix_seconds`, "YYYY-MM-DD HH:MM:SS".
std::string qtr_text(std::uint64_t unix_seconds);

// Appends the entries of one LIST chunk to `out`. `body` is the part of the chunk body that
// was read, `declared_size` the chunk's size field. Other list types add nothing.
void read_info_entries(std::string_view body, std::uint32_t declared_size,
                       std::vector<InfoEntry>& out);

// The LIST body ("INFO" and the entries) as the recorder writes it; its size is always even.
std::string info_list_body(const std::vector<InfoEntry>& info);

}  // namespace koral
