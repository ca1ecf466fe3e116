// GridLayoutGroup: places the rectangles of its object's active children in a
// grid of equal cells (the inventory's block list), in child order, again
// whenever the children, its settings or its own rectangle change.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Math.h"

#include <cstdint>
#include <vector>

namespace Engine {

class RectTransform;

class GridLayoutGroup : public Component {
 public:
  // Space kept free inside the edges of this rectangle, in pixels.
  struct Padding {
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
  } padding;
  vec2 cellSize{100.0f, 100.0f};
  vec2 spacing{0.0f, 0.0f};

  // The corner the first child goes in.
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  Corner startCorner = Corner::UpperLeft;
  // Horizontal fills a row before the next one; Vertical fills columns.
  enum class Axis { Horizontal, Vertical };
  Axis startAxis = Axis::Horizontal;
  // Flexible fits as many cells across as the rectangle's width allows.
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;  // columns or rows for the fixed constraints (at least 1)
  // Where the block of cells sits when it is smaller than the space inside the padding.
  enum class Alignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
  };
  Alignment childAlignment = Alignment::UpperLeft;

  // Lays the children out now.
  void SetLayoutNow();
  // Columns and rows the current children take.
  int columns();
  int rows();
  // The size the grid needs: padding plus every cell and gap (for sizing a
  // scrolling content rectangle to fit).
  vec2 preferredSize();

 protected:
  void OnEnable() override;
  void LateUpdate() override;

 private:
  std::vector<RectTransform*> Children() const;
  void Count(std::size_t n, int& cols, int& rows);
  std::uint64_t Signature();
  std::uint64_t lastSignature_ = 0;
};

}  // namespace Engine
