// User interface: items placed left to right that go on to a new row when the next one would
// pass the right edge; the toolkit has no such layout, so the toolbar measures each item first.
#pragma once

#include <cmath>
#include <optional>

namespace koral {

class RowFlow {
 public:
  RowFlow(float right_edge, float spacing) : right_(right_edge), spacing_(spacing) {}

  // Whether an item this wide goes on the current row after the last one placed; false for
  // the first item and when it would pass the right edge (it starts the next row then).
  bool same_row(float width) const { return last_end_ && next_x() + width <= right_; }
  // Where the next item on the row starts: on a whole point, so that the frames drawn round
  // items of fractional widths stay sharp.
  float next_x() const { return std::ceil(last_end_.value_or(0.0f)) + spacing_; }
  // Where the item just placed ends.
  void placed(float end) { last_end_ = end; }

 private:
  float right_;
  float spacing_;
  std::optional<float> last_end_;
};

}  // namespace koral
