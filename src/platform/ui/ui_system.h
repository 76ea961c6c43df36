// The UI pass of each frame.
//   BeginFrame: layout, then pointers pressed, dragged and released on screen blockers and controls
//               (topmost first), then typed text into the focused input field.
//   LateFrame:  the immediate-mode pass (OnGUI of every behaviour).
//   Drawing:    canvases by sorting order, each in hierarchy order, then the immediate-mode pass's
//               boxes and labels.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/text.h"
#include "platform/ui/graphics.h"

namespace bv {

// Something drawn over every canvas that is no object of a scene (an advertisement). A pointer
// pressed on it is its own and reaches nothing underneath; while it is modal it covers the whole
// screen and captures all input (see Input), and controls under it lose their pointers.
class ScreenBlocker : public PointerHandler {
 public:
  virtual bool Modal() const { return false; }
  // Whether a screen point (pixels, origin bottom left) is on it.
  virtual bool Covers(Vec2 screen) const = 0;
};

class UISystem : public EngineSystem {
 public:
  explicit UISystem(Engine& e) : engine_(e) {}
  void BeginFrame() override;
  void LateFrame() override;
  void OnSceneLoaded() override;
  // A graphic whose alpha fades (Graphic::CrossFadeAlpha), stepped each frame it is active until done.
  void AddFading(Graphic& g);

  // Lays out every canvas at the current screen size (once a frame unless forced); returns the
  // graphics in drawing order.
  const std::vector<Graphic*>& Layout(bool force = false);
  void Draw(DrawTarget& canvas);
  // Lays out and draws the world-space canvases that lie below every screen canvas (labels over
  // fighters, which move with the camera); until the next layout, Draw leaves them out, so a target
  // can keep the picture of the rest while they move.
  void DrawWorld(DrawTarget& canvas);

  // The UI elements (objects with a graphic that is a raycast target) under a screen point,
  // topmost first; none where a screen blocker covers the point.
  std::vector<GameObject*> RaycastAll(Vec2 screen);

  // Blockers lie above every canvas, the last added on top; one that is gone drops out.
  void AddBlocker(std::weak_ptr<ScreenBlocker> blocker);
  ScreenBlocker* BlockerAt(Vec2 screen);

  static UISystem* Of(Engine& e) { return e.GetSystem<UISystem>(); }

 private:
  // The layout's walk over the hierarchy, kept while the engine's activity stands (which objects
  // are active, which graphics enabled, what hangs where): each canvas, then the active objects
  // under it in hierarchy order, each with the node whose rect it lies in and its graphics.
  struct WalkNode {
    const Transform* t;
    RectTransform* rt;               // null: its children lie in its parent's rect
    int parent;                      // -1: the canvas's own rect
    uint32_t graphics, graphicsEnd;  // in walkGraphics_
  };
  struct WalkCanvas {
    UICanvas* canvas;
    RectTransform* rt;
    uint32_t graphics, graphicsEnd;  // the canvas object's own
    uint32_t nodes, nodesEnd;        // in walkNodes_
  };
  std::vector<Ref<Graphic>> fading_;
  // Walks the hierarchy again when anything it depends on changed.
  void RefreshWalk();
  // Appends the object's enabled graphics to the walk's.
  void RecordGraphics(const GameObject& go);
  void RecordTree(const Transform& t, int parent);
  // The children of t in order; a canvas below one lays itself out unless it is t's own child
  // (skipCanvases false).
  void RecordChildren(const Transform& t, int parent, bool skipCanvases);
  // Adds walkGraphics_[from, to) to the drawing order.
  void AppendGraphics(uint32_t from, uint32_t to);
  // Lays out one canvas's nodes from its own rect.
  void LayoutNodes(const WalkCanvas& wc, const Affine2& toPixels, Vec2 min, Vec2 size);
  // The render system's frame being drawn (0 without one).
  uint64_t DrawnFrame() const;
  // Follows the blockers' modal state into the input capture.
  void SyncModal();
  // The control or blocker a pointer went down on.
  struct Capture {
    Ref<Behaviour> control;
    std::weak_ptr<ScreenBlocker> blocker;
    PointerHandler* Handler() const;
  };
  Engine& engine_;
  std::vector<Graphic*> order_;
  size_t worldCount_ = 0;            // of order_: the world-space canvases' graphics that DrawWorld draws
  uint64_t worldFrame_ = 0;          // the frame DrawWorld drew since the last layout, 0 if none
  std::vector<UICanvas*> canvases_;  // kept for its storage
  std::vector<WalkCanvas> walkCanvases_;
  std::vector<WalkNode> walkNodes_;
  std::vector<Graphic*> walkGraphics_;
  uint64_t walkVersion_ = ~uint64_t{0};  // the engine's activity the walk was made at (none yet)
  struct NodeRect {
    Affine2 toPixels;
    Vec2 min, size;
  };
  std::vector<NodeRect> rects_;      // this layout's, by node
  std::vector<uint32_t> drawOrder_;  // of walkCanvases_, this layout's
  bool laidOut_ = false;
  uint64_t layoutFrame_ = 0;
  std::map<int64_t, Capture> captures_;  // pointer -> what it went down on
  std::vector<std::weak_ptr<ScreenBlocker>> blockers_;
  bool modal_ = false;
};

// True when a hit test of the UI at the pointer finds an element or a screen blocker.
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
