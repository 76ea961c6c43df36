// The UI pass of each frame.
//   BeginFrame: layout, then pointers pressed, dragged and released on controls (topmost first),
//               then typed text into the focused input field.
//   LateFrame:  the immediate-mode pass (OnGUI of every behaviour).
//   Drawing:    canvases by sorting order, each in hierarchy order, then the immediate-mode pass's
//               boxes and labels.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/text.h"
#include "platform/ui/graphics.h"

namespace bv {

class UISystem : public EngineSystem {
 public:
  explicit UISystem(Engine& e) : engine_(e) {}
  void BeginFrame() override;
  void LateFrame() override;
  void OnSceneLoaded() override { captures_.clear(); }

  // Lays out every canvas at the current screen size (once a frame unless forced); returns the
  // graphics in drawing order.
  const std::vector<Graphic*>& Layout(bool force = false);
  void Draw(Canvas& canvas);

  // The UI elements (objects with a graphic that is a raycast target) under a screen point,
  // topmost first.
  std::vector<GameObject*> RaycastAll(Vec2 screen);

  static UISystem* Of(Engine& e) { return e.GetSystem<UISystem>(); }

 private:
  void LayoutTree(Transform& t, UICanvas* canvas, const Affine2& parentToPixels, Vec2 parentMin,
                  Vec2 parentSize);
  Engine& engine_;
  std::vector<Graphic*> order_;
  bool laidOut_ = false;
  uint64_t layoutFrame_ = 0;
  std::map<int64_t, Ref<Behaviour>> captures_;  // pointer -> control it went down on
};

// True when a hit test of the UI at the pointer finds an element.
bool IsPointerOverUI();

// The immediate-mode UI, called from OnGUI. Rects are screen pixels from the top left.
struct GuiRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vec2 topLeftPoint) const {
    return topLeftPoint.x >= x && topLeftPoint.x <= x + width && topLeftPoint.y >= y &&
           topLeftPoint.y <= y + height;
  }
};

class GUI {
 public:
  static void Box(GuiRect r, Color c);
  static void Label(GuiRect r, const std::string& text, int pixelSize = 20, Color c = {1, 1, 1, 1},
                    TextAlign align = TextAlign::Left);
  // Draws a button; true in the pass where the pointer was released over it.
  static bool Button(GuiRect r, const std::string& text);
};

}  // namespace bv
