/*
 * Fills a frame's copy of the engine's values and works out the edges of the received slice from
 * its centre and width. read_frame_inputs does the locking and runs copy_frame_inputs and the row
 * copy inside one hold, so values and rows belong together.
 */
#include "ui/frame_inputs.hpp"

#include "ui/waterfall_image.hpp"

namespace koral {

FrameInputs FrameInputs::of(double span, double centre, float axis_pixels) {
  FrameInputs f;
  f.span = span;
  f.centre = centre;
  f.lo = centre - span / 2.0;
  f.hi = centre + span / 2.0;
  f.axis_pixels = axis_pixels;
  return f;
}

// Leaves axis_pixels and rows_copied as they were, so they must be set separately.
void copy_frame_inputs(const EngineState& s, FrameInputs& out) {
  out.span = s.sample_rate;
  out.centre = s.centre_hz;
  out.lo = s.centre_hz - s.sample_rate / 2.0;
  out.hi = s.centre_hz + s.sample_rate / 2.0;
  out.starts_taken = s.starts_taken;
  out.source_started = s.source_started;
  out.recording_files = s.recording_files;
  out.hz_per_bin = s.hz_per_bin;
  out.ring_width = s.waterfall_width;
  out.ring_rows = s.waterfall_rows;
  out.ring_filled = s.waterfall_filled;
  out.noise_floor_db = s.noise_floor_db;
  out.decoders = s.decoders;
  EngineStatus& status = out.status;
  status.status = s.status;
  status.source_label = s.source_label;
  status.error = s.error;
  status.audio_error = s.audio_error;
  status.recording = s.recording;
  status.dsp_load = s.dsp_load;
  status.receiving = s.receiving;
  status.audio_ok = s.audio_ok;
}

void read_frame_inputs(SharedEngineState& state, FrameInputs& out, RingCopy& rows,
                       std::uint64_t wanted) {
  const auto take = [&] {
    return state.with([&](const EngineState& s) {
      copy_frame_inputs(s, out);
      return sync_ring_copy(rows, s, wanted);
    });
  };
  out.rows_copied = take();
  if (!out.rows_copied) {
    // A ring of a new width: the copy grows outside the lock, then takes the rows.
    prepare_ring_copy(rows, out.ring_width, out.ring_rows);
    // The values are copied again too, since the engine may have moved on between the two holds.
    // rows_copied keeps the second answer, which can still be false.
    out.rows_copied = take();
  }
}

}  // namespace koral
