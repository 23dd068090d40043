// Morse module: the code table shared by the decoder and the demonstration keyer.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace koral {

struct MorseCode {
  char32_t character;
  std::string_view pattern;  // "." for a dit, "-" for a dah
};

// The lookup takes the first match, so the order is part of the table.
inline constexpr std::array<MorseCode, 43> MORSE_CODES = {{
    {U'A', ".-"},     {U'B', "-..."},   {U'C', "-.-."},   {U'D', "-.."},    {U'E', "."},
    {U'F', "..-."},   {U'G', "--."},    {U'H', "...."},   {U'I', ".."},     {U'J', ".---"},
    {U'K', "-.-"},    {U'L', ".-.."},   {U'M', "--"},     {U'N', "-."},     {U'O', "---"},
    {U'P', ".--."},   {U'Q', "--.-"},   {U'R', ".-."},    {U'S', "..."},    {U'T', "-"},
    {U'U', "..-"},    {U'V', "...-"},   {U'W', ".--"},    {U'X', "-..-"},   {U'Y', "-.--"},
    {U'Z', "--.."},   {U'0', "-----"},  {U'1', ".----"},  {U'2', "..---"},  {U'3', "...--"},
    {U'4', "....-"},  {U'5', "....."},  {U'6', "-...."},  {U'7', "--..."},  {U'8', "---.."},
    {U'9', "----."},  {U'/', "-..-."},  {U'?', "..--.."}, {U'=', "-...-"},  {U'.', ".-.-.-"},
    {U',', "--..--"}, {U'+', ".-.-."},  {U'-', "-....-"},
}};

// The pattern of c (a-z folded to A-Z), or nothing for a character outside the table.
std::optional<std::string_view> morse_pattern(char32_t c);

}  // namespace koral
