#include "morse/unicode_text.hpp"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace koral {
namespace {

constexpr std::size_t MAX_SEQUENCE = 4;  // bytes of one UTF-8 code point

// ICU counts in 32-bit lengths, so long text goes through in pieces cut at code point starts.
// Upper-casing with the root locale looks at no context, so the pieces give the same result.
constexpr std::size_t PIECE = std::size_t{1} << 16;

bool upper_piece(std::string_view piece, std::string& out) {
  const auto length = static_cast<int32_t>(piece.size());
  std::vector<UChar> wide(piece.size());  // UTF-16 never needs more units than UTF-8 bytes
  int32_t wide_length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(wide.data(), length, &wide_length, piece.data(), length, 0xFFFD, nullptr,
                       &status);
  if (U_FAILURE(status)) return false;

  std::vector<UChar> upper(wide.size() + 16);
  int32_t upper_length = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    status = U_ZERO_ERROR;
    upper_length = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), wide.data(),
                                wide_length, "", &status);
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    upper.resize(static_cast<std::size_t>(upper_length));
  }
  if (U_FAILURE(status)) return false;

  // Three UTF-8 bytes at most per UTF-16 unit.
  std::string narrow(static_cast<std::size_t>(upper_length) * 3, '\0');
  int32_t narrow_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(narrow.data(), static_cast<int32_t>(narrow.size()), &narrow_length, upper.data(),
              upper_length, &status);
  if (U_FAILURE(status)) return false;
  out.append(narrow.data(), static_cast<std::size_t>(narrow_length));
  return true;
}

}  // namespace

std::string to_upper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t length = std::min(PIECE, text.size());
    for (std::size_t back = 0; back + 1 < MAX_SEQUENCE && length < text.size() &&
                               U8_IS_TRAIL(static_cast<uint8_t>(text[length]));
         ++back) {
      --length;
    }
    const std::string_view piece = text.substr(0, length);
    if (!upper_piece(piece, out)) out.append(piece);
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace koral
