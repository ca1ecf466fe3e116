// The grid layout: where each child's rectangle lands for each constraint,
// fill axis, start corner and alignment, and relayout when children or the
// rectangle change.
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/GridLayoutGroup.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

using namespace Engine;
using G = GridLayoutGroup;

namespace {

struct GridLayout : ::testing::Test {
  Scene scene{StandardServices};
  Input& input = scene.input();
  Ref<Canvas> canvas;
  Ref<RectTransform> panel;
  Ref<G> grid;
  std::vector<Ref<RectTransform>> items;

  void SetUp() override {
    input.SetScreenSize(800, 600);
    canvas = scene.CreateGameObject("Canvas")->AddComponent<Canvas>();
    // The panel covers screen pixels x 0..400, y 0..300.
    panel = RectTransform::Create(scene, "Panel", canvas->rectTransform().Get());
    panel->Set(vec2(0), vec2(0), vec2(0), vec2(400, 300), vec2(0));
    grid = panel->gameObject().AddComponent<G>();
    grid->cellSize = {100, 50};
    grid->spacing = {10, 5};
    grid->padding.left = 20;
    grid->padding.top = 10;
    for (int i = 0; i < 5; ++i) AddItem();
    items[2]->pivot = vec2(0);  // a child's own pivot does not move its cell
  }
  Ref<RectTransform> AddItem() {
    auto rt = RectTransform::Create(scene, "Item" + std::to_string(items.size()), panel.Get());
    rt->sizeDelta = {7, 7};
    items.push_back(rt);
    return rt;
  }
  // The bottom-left screen corner of each item's rectangle.
  std::vector<vec2> Corners() {
    std::vector<vec2> out;
    for (auto& i : items)
      if (i->gameObject().activeSelf()) out.push_back(i->screenRect().min());
    return out;
  }
};

TEST_F(GridLayout, ChildrenLandInTheirCellsForEachArrangement) {
  struct Case {
    const char* what;
    G::Constraint constraint;
    int count;
    G::Axis axis;
    G::Corner corner;
    G::Alignment alignment;
    int columns, rows;
    std::vector<vec2> corners;
  };
  using C = G::Constraint;
  using A = G::Axis;
  using K = G::Corner;
  using L = G::Alignment;
  const std::vector<Case> cases = {
      // 380 pixels across after the padding take three cells of 100 with gaps of 10.
      {"flexible", C::Flexible, 0, A::Horizontal, K::UpperLeft, L::UpperLeft, 3, 2,
       {{20, 240}, {130, 240}, {240, 240}, {20, 185}, {130, 185}}},
      {"two columns", C::FixedColumnCount, 2, A::Horizontal, K::UpperLeft, L::UpperLeft, 2, 3,
       {{20, 240}, {130, 240}, {20, 185}, {130, 185}, {20, 130}}},
      {"two rows", C::FixedRowCount, 2, A::Horizontal, K::UpperLeft, L::UpperLeft, 3, 2,
       {{20, 240}, {130, 240}, {240, 240}, {20, 185}, {130, 185}}},
      {"columns filled first", C::FixedColumnCount, 2, A::Vertical, K::UpperLeft, L::UpperLeft, 2, 3,
       {{20, 240}, {20, 185}, {20, 130}, {130, 240}, {130, 185}}},
      {"from the lower right", C::FixedColumnCount, 2, A::Horizontal, K::LowerRight, L::UpperLeft, 2, 3,
       {{130, 130}, {20, 130}, {130, 185}, {20, 185}, {130, 240}}},
      // 210 x 160 of cells centred in 380 x 290.
      {"centred", C::FixedColumnCount, 2, A::Horizontal, K::UpperLeft, L::MiddleCenter, 2, 3,
       {{105, 175}, {215, 175}, {105, 120}, {215, 120}, {105, 65}}},
      {"lower right aligned", C::FixedRowCount, 1, A::Horizontal, K::UpperLeft, L::LowerRight, 5, 1,
       {{-140, 0}, {-30, 0}, {80, 0}, {190, 0}, {300, 0}}},  // wider than the room: spills left
  };
  for (const Case& c : cases) {
    grid->constraint = c.constraint;
    grid->constraintCount = c.count;
    grid->startAxis = c.axis;
    grid->startCorner = c.corner;
    grid->childAlignment = c.alignment;
    grid->SetLayoutNow();
    EXPECT_EQ(grid->columns(), c.columns) << c.what;
    EXPECT_EQ(grid->rows(), c.rows) << c.what;
    EXPECT_EQ(Corners(), c.corners) << c.what;
    for (auto& i : items) EXPECT_EQ(i->rect().size(), vec2(100, 50)) << c.what;
  }
  grid->constraint = C::FixedColumnCount;
  grid->constraintCount = 2;
  EXPECT_EQ(grid->preferredSize(), vec2(20 + 210, 10 + 160));
}

TEST_F(GridLayout, ANewHiddenOrRemovedChildOrAResizeLaysTheGridOutAgainByTheNextFrame) {
  scene.Step(1);
  ASSERT_EQ(Corners()[4], vec2(130, 185));
  AddItem();
  items[1]->gameObject().SetActive(false);
  scene.Step(1);
  EXPECT_EQ(Corners(), (std::vector<vec2>{{20, 240}, {130, 240}, {240, 240}, {20, 185}, {130, 185}}))
      << "the hidden child's cell goes to the next one";
  scene.Destroy(items[0]->gameObject());
  items.erase(items.begin());
  panel->sizeDelta = {250, 300};  // room for two columns only
  scene.Step(2);  // destruction takes effect at the end of the frame
  EXPECT_EQ(grid->columns(), 2);
  EXPECT_EQ(Corners(), (std::vector<vec2>{{20, 240}, {130, 240}, {20, 185}, {130, 185}}));
}

}  // namespace
