/*
 * Turns an error code into the line the user reads: a fixed table of conditions is searched from
 * the top, and a code without a row there gets its category's own message, with the errno overload
 * wrapping its number and taking the same path.
 */
#include "platform/system_error.hpp"

#include <array>
#include <string_view>

namespace koral {

namespace {

struct ItalianText {
  std::errc condition;
  std::string_view text;
};

// Compared as portable conditions, so that the Windows codes of the same failures match too.
constexpr std::array<ItalianText, 12> ITALIAN_TEXTS{{
    {std::errc::no_such_file_or_directory, "File o cartella inesistente"},
    {std::errc::permission_denied, "Permesso negato"},
    {std::errc::operation_not_permitted, "Operazione non permessa"},
    {std::errc::is_a_directory, "È una cartella"},
    {std::errc::not_a_directory, "Non è una cartella"},
    {std::errc::too_many_symbolic_link_levels, "Troppi livelli di collegamenti simbolici"},
    {std::errc::no_space_on_device, "Spazio esaurito sul dispositivo"},
    {std::errc::file_too_large, "File troppo grande"},
    {std::errc::read_only_file_system, "File system di sola lettura"},
    {std::errc::file_exists, "Il file esiste già"},
    {std::errc::too_many_files_open, "Troppi file aperti"},
    {std::errc::too_many_files_open_in_system, "Troppi file aperti nel sistema"},
}};

}  // namespace

std::string system_error_text(std::error_code error) {
  if (!error) return "Errore di ingresso/uscita";
  for (const ItalianText& t : ITALIAN_TEXTS) {
    if (error == t.condition) return std::string(t.text);
  }
  std::string text = error.message();
  // An empty message would leave the user with nothing to go by, so the number stands in for it.
  return text.empty() ? std::string("Errore di sistema ") + std::to_string(error.value()) : text;
}

std::string system_error_text(int errno_value) {
  // errno numbers follow the POSIX meanings of the generic category; on Windows the system
  // category would read them as Win32 codes.
  return system_error_text(std::error_code(errno_value, std::generic_category()));
}

}  // namespace koral
