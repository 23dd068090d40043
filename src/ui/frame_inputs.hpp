// User interface: what a frame reads of the engine, copied once at its start under one hold of
// the engine state's lock together with the waterfall rows that arrived, and passed down to the
// toolbar, the keys, the panels and the windows, so that all of them see the same moment. The
// status bar lays out from this copy and the pictures are made from the copied rows, both
// outside the lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_state.hpp"
#include "engine/snapshots.hpp"
#include "ui/central/layout.hpp"

namespace koral {

struct RingCopy;  // ui/waterfall_image.hpp

// The engine's own account of itself, as the status bar shows it.
struct EngineStatus {
  std::string status;
  std::string source_label;
  std::optional<std::string> error{};
  std::optional<std::string> audio_error{};
  std::optional<RecordingInfo> recording{};
  float dsp_load = 0.0f;
  bool receiving = false;
  bool audio_ok = false;
};

struct FrameInputs {
  double span = 0.0;         // the received slice's width, Hz
  double centre = 0.0;       // its centre, Hz
  double lo = 0.0;           // centre - span/2
  double hi = 0.0;           // centre + span/2
  float axis_pixels = 0.0f;  // O: points of the waterfall's frequency axis
  // What the engine reported of the Start commands: how many it has taken, and whether the
  // last one it took succeeded. The band change is offered only when both say so.
  std::uint64_t starts_taken = 0;
  bool source_started = false;
  // Recording files the engine has opened so far; when it moves, the last recorded file is the
  // one it names now.
  std::uint64_t recording_files = 0;
  // The waterfall ring: a row's bins and their width, the ring's rows and how many are filled,
  // the noise floor; and whether the rows that arrived are in the panel's copy.
  double hz_per_bin = 0.0;
  std::uint64_t ring_width = 0;
  std::uint64_t ring_rows = 0;
  std::uint64_t ring_filled = 0;
  float noise_floor_db = 0.0f;
  bool rows_copied = false;
  std::vector<DecoderSnapshot> decoders;  // sorted by frequency
  EngineStatus status;

  Slice slice() const { return Slice{.span = span, .centre = centre, .lo = lo, .hi = hi}; }

  static FrameInputs of(double span, double centre, float axis_pixels);
};

// The values of `state` into `out` (its buffers reused); the rows and the axis are not the
// state's. Called under the state's lock.
void copy_frame_inputs(const EngineState& state, FrameInputs& out);

// The frame's one read: the values, and the rows that arrived since the last frame into `rows`
// (older ones too while fewer than `wanted` are held). Only a ring of a new width takes a second
// hold, after the copy has grown outside the lock.
void read_frame_inputs(SharedEngineState& state, FrameInputs& out, RingCopy& rows,
                       std::uint64_t wanted);

}  // namespace koral
