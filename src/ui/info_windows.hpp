// User interface: the texts of the three small windows of the "Vista" and "Aiuto" menus: the
// waterfall palette's sliders, the about box and the table of keyboard and mouse commands.
#pragma once

#include <array>
#include <string_view>

#include "app/settings.hpp"

namespace koral {

struct PaletteSlider {
  std::string_view label;
  float Settings::*field;
  float min;
  float max;
};

inline constexpr std::array<PaletteSlider, 3> PALETTE_SLIDERS{{
    {"Luminosità", &Settings::brightness, -1.0f, 1.0f},
    {"Contrasto", &Settings::contrast, 0.0f, 1.0f},
    {"Gamma", &Settings::gamma, 0.3f, 3.0f},
}};

// A palette value brought into its slider's range; `otherwise` for one that is no number.
float palette_in_range(const PaletteSlider& slider, float value, float otherwise);

struct KeyHelp {
  std::string_view command;
  std::string_view description;
};

inline constexpr std::array<KeyHelp, 13> KEYS_HELP{{
    {"Rotella sulla cascata", "scorre la banda (la ricezione non cambia)"},
    {"Trascina cascata o scala", "scorre la banda"},
    {"Ctrl + rotella, + / −", "zoom della vista"},
    {"Banda intera (a destra)", "clic/trascina: sposta la vista; doppio clic: sintonizza"},
    {"Clic sulla cascata", "sintonizza (se RX non è bloccato)"},
    {"Clic su etichetta o cerchio", "sintonizza esattamente sulla stazione"},
    {"Freccia su / giù", "stazione successiva sopra / sotto"},
    {"PgSu / PgGiù", "sintonia ±1 kHz"},
    {"Freccia sinistra / destra", "scorre la vista di un quarto"},
    {"Home", "riporta la vista sulla ricezione"},
    {"Fine", "inizio della banda"},
    {"Ctrl + freccia su/giù, rotella sulla scala", "larghezza del filtro CW"},
    {"Ctrl + F", "sintonizza a una frequenza"},
}};

// The heading of the about box and the software entry of every recording.
inline constexpr std::string_view PROGRAM_NAME = "KORALDEMIN";

inline constexpr std::string_view WATERFALL_SETTINGS_TITLE = "Impostazioni cascata";
inline constexpr std::string_view ABOUT_TITLE = "Informazioni";
inline constexpr std::string_view KEYS_HELP_TITLE = "Comandi da tastiera e mouse";
inline constexpr float ABOUT_LOGO_SIZE = 128.0f;

}  // namespace koral
