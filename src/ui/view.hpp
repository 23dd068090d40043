// User interface: the waterfall view (its centre and zoom) and the rules that move the receive
// frequency and the view, shared by the keys, the mouse, the toolbar and the windows.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/frame_inputs.hpp"

namespace koral {

struct Settings;

// What a drag on the waterfall, the label column or the scale does.
enum class DragMode : std::uint8_t { Scroll, FilterEdge };

// The waterfall's view: the frequency at its middle, its zoom, and the pointer's doings on it.
struct View {
  double view_center_hz = 0.0;
  double view_hz_per_px = 15.0;  // the zoom, Hz per point
  // Centred on the receive frequency since the last start.
  bool view_centred = false;
  std::optional<DragMode> drag_mode{};
  std::optional<double> hover_hz{};  // the frequency under the pointer
};

// O: the waterfall panel's height measured in the previous frame; before the first layout
// max(content height - 190, 200).
float axis_pixels(std::optional<float> measured_central_height, float content_height);

// Bounds the zoom to 1 .. span / max(pixels, 50) Hz per point and keeps the view inside the
// received slice.
void clamp_view(View& view, double span, double centre, float pixels);
void clamp_view(double& view_center_hz, double& hz_per_px, double span, double centre,
                float pixels);
// Only the zoom's part of clamp_view: while a start is on its way the view's centre waits for
// the new slice, but a zoom beyond any slice (the whole band asked for) must not reach a frame.
void bound_zoom(View& view, double span, float pixels);
void bound_zoom(double& hz_per_px, double span, float pixels);

// After a retune that keeps the view: with follow_rx the view centres on the receive frequency,
// otherwise only when it leaves the inner 90 % of the view.
void follow_view(View& view, const Settings& settings, float axis_pixels);

// The receive frequency := f within the slice, and the view follows; whether the receive
// frequency moved (the engine reads it).
bool tune_to(Settings& settings, View& view, double f, const FrameInputs& frame);

// Zoom by a factor (2/3 in, 1.5 out) within its bounds, then clamp_view once the engine has
// taken the last start (`caught_up`).
void zoom_view(View& view, double factor, const FrameInputs& frame, bool caught_up);

// "Tutta la banda", "Mostra tutta la banda": the widest zoom, centred on the slice.
void show_whole_band(View& view, const FrameInputs& frame, bool caught_up);

// "Vai a RX" and the Home key: the view centred on the receive frequency.
void go_to_rx(View& view, const Settings& settings);

inline constexpr double ZOOM_IN = 0.6666666666666666;
inline constexpr double ZOOM_OUT = 1.5;
inline constexpr double WHOLE_BAND_HZ_PER_PX = 1e9;

}  // namespace koral
