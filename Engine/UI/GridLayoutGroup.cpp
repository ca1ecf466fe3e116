// Grid placement: count columns and rows from the constraint, then put each
// active child's rectangle in its cell, measured from this rectangle's top-left.
#include "Engine/UI/GridLayoutGroup.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/UI/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Engine {

namespace {
// Counts the columns and rows the active children need, aligns that block inside the padding and
// sets each child's rectangle to its cell. The layout, the size queries and the change check all
// start from Children, and the first two share Count, so they agree on the grid's shape.
// SetLayoutNow stores the Signature it laid out for, and LateUpdate lays out again when a new one
// differs. CeilDiv rounds up so that a part-filled last line counts: 7 children in 3 columns take
// 3 rows.
int CeilDiv(std::size_t n, int d) { return static_cast<int>((n + static_cast<std::size_t>(d) - 1) / static_cast<std::size_t>(d)); }

// Folds the raw bytes of each value into a running number, so the order of the Add calls matters.
// Values must be plain data that memcpy can copy.
struct Hash {
  std::uint64_t h = 1469598103934665603ull;
  template <class T>
  void Add(const T& v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    for (unsigned char c : b) h = (h ^ c) * 1099511628211ull;
  }
};
}  // namespace

std::vector<RectTransform*> GridLayoutGroup::Children() const {
  std::vector<RectTransform*> out;
  for (Transform* c : transform().children()) {
    GameObject& o = c->gameObject();
    // Tests the child's own active flag, so children still count while a parent of the grid is
    // inactive.
    if (!o.IsAlive() || !o.activeSelf()) continue;
    if (auto rt = o.GetComponent<RectTransform>()) out.push_back(rt.Get());
  }
  return out;
}

// Gives 0 and 0 for no children and at least 1 of each otherwise, so SetLayoutNow can divide by
// the counts once it has ruled out an empty list.
void GridLayoutGroup::Count(std::size_t n, int& cols, int& rowCount) {
  cols = rowCount = 0;
  if (n == 0) return;
  const int fixed = std::max(constraintCount, 1);
  if (constraint == Constraint::FixedColumnCount) {
    cols = fixed;
    rowCount = CeilDiv(n, cols);
  } else if (constraint == Constraint::FixedRowCount) {
    rowCount = fixed;
    cols = CeilDiv(n, rowCount);
  } else {
    vec2 size(0.0f);
    if (auto rt = GetComponent<RectTransform>()) size = rt->rect().size();
    // There are never more columns or rows than children, and the upper bound keeps the count
    // within an int.
    const int cap = static_cast<int>(std::min<std::size_t>(n, 1u << 20));
    if (startAxis == Axis::Horizontal) {
      const float avail = size.x - padding.left - padding.right;
      // N cells have only N - 1 gaps, so one more gap is added to the space before dividing. With
      // 320 free, cells of 100 and gaps of 10, 330 / 110 gives 3. The small addend keeps an exact
      // fit from rounding down, and the lower bound keeps the divisor above zero.
      const float fit = std::floor((avail + spacing.x + 0.001f) / std::max(cellSize.x + spacing.x, 0.001f));
      // A rectangle too narrow for a single cell still gets one column.
      cols = std::clamp(static_cast<int>(fit), 1, cap);
      rowCount = CeilDiv(n, cols);
    } else {
      const float avail = size.y - padding.top - padding.bottom;
      const float fit = std::floor((avail + spacing.y + 0.001f) / std::max(cellSize.y + spacing.y, 0.001f));
      rowCount = std::clamp(static_cast<int>(fit), 1, cap);
      cols = CeilDiv(n, rowCount);
    }
  }
}

int GridLayoutGroup::columns() {
  int c, r;
  Count(Children().size(), c, r);
  return c;
}

int GridLayoutGroup::rows() {
  int c, r;
  Count(Children().size(), c, r);
  return r;
}

vec2 GridLayoutGroup::preferredSize() {
  int c, r;
  Count(Children().size(), c, r);
  // The max keeps an empty grid from subtracting a gap; its size is then the padding alone.
  const vec2 cells(c * cellSize.x + std::max(c - 1, 0) * spacing.x, r * cellSize.y + std::max(r - 1, 0) * spacing.y);
  return cells + vec2(padding.left + padding.right, padding.top + padding.bottom);
}

void GridLayoutGroup::SetLayoutNow() {
  auto self = GetComponent<RectTransform>();
  if (!self) {
    Log::Warning("[ui] the grid layout on '{}' has no RectTransform to lay out in", gameObject().name());
    return;
  }
  const std::vector<RectTransform*> children = Children();
  int cols, rowCount;
  Count(children.size(), cols, rowCount);
  // Stored before the early return, so that an empty grid is not laid out again on every
  // LateUpdate.
  lastSignature_ = Signature();
  if (children.empty()) return;

  const vec2 size = self->rect().size();
  const vec2 avail(size.x - padding.left - padding.right, size.y - padding.top - padding.bottom);
  const vec2 needed(cols * cellSize.x + (cols - 1) * spacing.x, rowCount * cellSize.y + (rowCount - 1) * spacing.y);
  const int a = static_cast<int>(childAlignment);
  // The alignments run left to right, then top to bottom: MiddleRight is 5, so x is 5 % 3 = 2,
  // giving 1.0, and y is 5 / 3 = 1, giving 0.5.
  const vec2 along(static_cast<float>(a % 3) * 0.5f, static_cast<float>(a / 3) * 0.5f);  // x from left, y from top
  // When the cells need more than the space, the difference is negative and the block runs over
  // the edges: at the right for a left alignment, at both sides for a centred one.
  const float left = padding.left + (avail.x - needed.x) * along.x;
  const float top = padding.top + (avail.y - needed.y) * along.y;
  const bool fromRight = startCorner == Corner::UpperRight || startCorner == Corner::LowerRight;
  const bool fromBottom = startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight;

  for (std::size_t i = 0; i < children.size(); ++i) {
    const int k = static_cast<int>(i);
    // With 3 columns filled by rows, child 3 gets column 0 of row 1; starting from the right, the
    // column becomes 3 - 1 - 0 = 2.
    int col = startAxis == Axis::Horizontal ? k % cols : k / rowCount;
    int row = startAxis == Axis::Horizontal ? k / cols : k % rowCount;
    if (fromRight) col = cols - 1 - col;
    if (fromBottom) row = rowCount - 1 - row;
    RectTransform& c = *children[i];
    // Anchored at this rectangle's top-left corner; the child's own pivot is kept.
    const vec2 cellTopLeft(left + col * (cellSize.x + spacing.x), -(top + row * (cellSize.y + spacing.y)));
    // Y grows upward from the top-left anchor, so cells lie at negative y. A cell of 100x100 whose
    // corner is at (110, 0), with a centred pivot, puts the pivot at (160, -50).
    const vec2 pivotAt(cellTopLeft.x + c.pivot.x * cellSize.x, cellTopLeft.y - (1.0f - c.pivot.y) * cellSize.y);
    c.Set(vec2(0.0f, 1.0f), vec2(0.0f, 1.0f), c.pivot, cellSize, pivotAt);
  }
}

std::uint64_t GridLayoutGroup::Signature() {
  Hash h;
  // Hashing the pointers in order notices children added, removed, reordered or switched on or
  // off. A child's own position and size are not included, so moving one does not trigger a
  // layout.
  for (RectTransform* c : Children()) h.Add(c);
  if (auto rt = GetComponent<RectTransform>()) h.Add(rt->rect().size());
  h.Add(padding);
  h.Add(cellSize);
  h.Add(spacing);
  h.Add(startCorner);
  h.Add(startAxis);
  h.Add(constraint);
  h.Add(constraintCount);
  h.Add(childAlignment);
  return h.h;
}

void GridLayoutGroup::OnEnable() {
  // Added before its RectTransform (while a template is being built): the first LateUpdate lays out.
  if (GetComponent<RectTransform>()) SetLayoutNow();
}

void GridLayoutGroup::LateUpdate() {
  // Cheap when nothing changed: one pass over the children to compare.
  if (Signature() != lastSignature_) SetLayoutNow();
}

}  // namespace Engine
