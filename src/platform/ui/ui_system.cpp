/*
 * Lays out the canvases, routes pointers and typed text to controls, and paints the result. Layout
 * flattens the hierarchy into order_, which drawing reads forwards and hit testing reads
 * backwards, so what is painted last is hit first. BeginFrame lays out and delivers input,
 * LateFrame steps fades and collects OnGUI commands, and Draw replays those commands over the
 * graphics. The hierarchy walk is cached by activity version, while positions are recomputed on
 * every layout that runs.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/input/pointers.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/render/screen.h"
#include "platform/ui/controls.h"

namespace bv {

namespace {

// One recorded box or label. A pixelSize of 0 marks a box, and its text is then ignored when
// painting.
struct GuiCommand {
  GuiRect rect;
  Color color;
  std::string text;
  int pixelSize = 0;
  TextAlign align = TextAlign::Left;
};
// Kept in the engine's statics, so GUI's static functions can fill it during OnGUI and Draw can
// replay it later, more than once if several targets are drawn.
struct GuiFrame {
  std::vector<GuiCommand> commands;
};

// Graphics lie all over the heap; asking for the next few while one draws overlaps the misses. A
// target that only hashes takes the look of those that have one.
void DrawGraphics(const std::vector<Graphic*>& order, size_t from, size_t to, DrawTarget& target) {
  constexpr size_t kAhead = 4;
  LookHash* looks = target.Looks();
  for (size_t i = from; i < to; ++i) {
    if (i + kAhead < to) PrefetchBytes(order[i + kAhead], 256);
    // A graphic whose Look returns false is drawn even into a hashing target, so its picture still
    // counts.
    if (!looks || !order[i]->Look(*looks)) order[i]->DrawUI(target);
  }
}

// The turn and scale of a rect; its place comes from its anchors.
Affine2 LocalPart(const Transform& t) {
  Affine2 m = LocalAffine(t);
  m.tx = m.ty = 0;
  return m;
}

}  // namespace

void UISystem::RecordGraphics(const GameObject& go) {
  go.ForEachComponent<Graphic>([this](Graphic* g) {
    if (g->enabled()) walkGraphics_.push_back(g);
  });
}

// Records the tree parent first, so a node's index is always greater than its parent's, which
// LayoutNodes relies on. An inactive object ends the walk for its whole subtree.
void UISystem::RecordTree(const Transform& t, int parent) {
  const GameObject& go = t.gameObject();
  if (!go.activeInHierarchy()) return;
  auto* rt = go.GetComponent<RectTransform>();
  int me = static_cast<int>(walkNodes_.size());
  auto g = static_cast<uint32_t>(walkGraphics_.size());
  // Graphics on an object without a RectTransform are not recorded. Its node is still added, with
  // an empty graphics range, so its children have a parent to refer to.
  if (rt) RecordGraphics(go);
  walkNodes_.push_back({&t, rt, parent, g, static_cast<uint32_t>(walkGraphics_.size())});
  RecordChildren(t, me, true);
}

void UISystem::RecordChildren(const Transform& t, int parent, bool skipCanvases) {
  const std::vector<Transform*>& kids = t.children();
  for (const Transform* c : kids) GameObject::Prefetch(*c);
  for (const Transform* c : kids) {
    const GameObject& go = c->gameObject();
    if (go.activeInHierarchy() && !(skipCanvases && go.GetComponent<UICanvas>())) RecordTree(*c, parent);
  }
}

void UISystem::RefreshWalk() {
  // The cached lists hold raw pointers, so reusing them depends on the version changing whenever
  // objects come, go, move in the hierarchy or are switched on or off.
  if (walkVersion_ == engine_.activityVersion()) return;
  walkVersion_ = engine_.activityVersion();
  walkCanvases_.clear();
  walkNodes_.clear();
  walkGraphics_.clear();
  engine_.FindObjectsOfType(canvases_);
  for (UICanvas* c : canvases_) {
    if (!c->enabled()) continue;
    WalkCanvas wc{c, c->GetComponent<RectTransform>(), 0, 0, 0, 0};
    wc.graphics = static_cast<uint32_t>(walkGraphics_.size());
    // The canvas's own graphics are recorded apart from its nodes, so they can be drawn beneath
    // everything under it.
    if (wc.rt) RecordGraphics(c->gameObject());
    wc.graphicsEnd = static_cast<uint32_t>(walkGraphics_.size());
    wc.nodes = static_cast<uint32_t>(walkNodes_.size());
    RecordChildren(c->transform(), -1, false);
    wc.nodesEnd = static_cast<uint32_t>(walkNodes_.size());
    walkCanvases_.push_back(wc);
  }
  // LayoutNodes indexes rects_ by node without growing it, so the sizes must match after each
  // walk.
  rects_.resize(walkNodes_.size());
}

void UISystem::AppendGraphics(uint32_t from, uint32_t to) {
  order_.insert(order_.end(), walkGraphics_.begin() + from, walkGraphics_.begin() + to);
}

// Needs one forward pass and no recursion, because each parent's rect is already in rects_ when
// its children are reached. min is the lower left corner in the frame that toPixels maps from.
void UISystem::LayoutNodes(const WalkCanvas& wc, const Affine2& toPixels, Vec2 min, Vec2 size) {
  const NodeRect root{toPixels, min, size};
  // Rects lie all over the heap; the nodes say which come next.
  constexpr uint32_t kAhead = 4;
  for (uint32_t i = wc.nodes; i < wc.nodesEnd; ++i) {
    if (i + kAhead < wc.nodesEnd) {
      const WalkNode& ahead = walkNodes_[i + kAhead];
      PrefetchBytes(ahead.rt, sizeof(RectTransform));
      GameObject::Prefetch(*ahead.t);  // its graphics' draw reads the object too
    }
    const WalkNode& n = walkNodes_[i];
    const NodeRect& p = n.parent < 0 ? root : rects_[static_cast<size_t>(n.parent)];
    RectTransform* rt = n.rt;
    // An object without a rect hands its parent's rect on unchanged, and its own turn and scale
    // have no effect on its children.
    if (!rt) {
      rects_[i] = p;
      continue;
    }
    // In a parent 1000 wide with min.x -500, anchors 0.5 and 0.5 both land at 0, so a sizeDelta of
    // 100 is the width itself. Anchors 0 and 1 land at -500 and 500, and a sizeDelta of -40 then
    // leaves a width of 960.
    Vec2 amin{p.min.x + rt->anchorMin.x * p.size.x, p.min.y + rt->anchorMin.y * p.size.y};
    Vec2 amax{p.min.x + rt->anchorMax.x * p.size.x, p.min.y + rt->anchorMax.y * p.size.y};
    Vec2 sz = amax - amin + rt->sizeDelta;
    Vec2 pivotPos{amin.x + (amax.x - amin.x) * rt->pivot.x + rt->anchoredPosition.x,
                  amin.y + (amax.y - amin.y) * rt->pivot.y + rt->anchoredPosition.y};
    // Applied right to left: turn and scale about the pivot, move the pivot into place, then go
    // from the parent's frame to pixels. Another order would swing the rect around the parent's
    // origin.
    Affine2 mine = p.toPixels * Affine2::Translate(pivotPos) * LocalPart(*n.t);
    rt->SetLayout(mine, sz, wc.canvas, p.toPixels);
    // rectMin reads the size just stored, so this has to follow SetLayout.
    rects_[i] = {mine, rt->rectMin(), sz};
    AppendGraphics(n.graphics, n.graphicsEnd);
  }
}

const std::vector<Graphic*>& UISystem::Layout(bool force) {
  EngineScope scope(engine_);
  uint64_t frame = engine_.input().frame();
  // Repeated hit tests within a frame share one layout. Callers that need current positions after
  // objects or the camera moved must force it.
  if (!force && laidOut_ && layoutFrame_ == frame) return order_;
  laidOut_ = true;
  layoutFrame_ = frame;
  // The order is about to be rebuilt, so an earlier DrawWorld no longer entitles Draw to skip its
  // graphics.
  worldFrame_ = 0;
  order_.clear();
  worldCount_ = 0;
  bool screenSeen = false;
  RefreshWalk();
  // Indices are sorted instead of the canvases, which leaves the cached walk in its recorded order
  // for the next layout.
  drawOrder_.resize(walkCanvases_.size());
  for (uint32_t i = 0; i < drawOrder_.size(); ++i) drawOrder_[i] = i;
  // At the same sorting order the screen's canvases lie over those in the world (labels over fighters).
  std::stable_sort(drawOrder_.begin(), drawOrder_.end(), [this](uint32_t ia, uint32_t ib) {
    const UICanvas* a = walkCanvases_[ia].canvas;
    const UICanvas* b = walkCanvases_[ib].canvas;
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->worldSpace() && !b->worldSpace();
  });
  float H = static_cast<float>(Screen::height());
  // World-space canvases share the camera of this frame.
  Camera* cam = Camera::main();
  Affine2 worldToPx = cam ? cam->WorldToCanvas() : Affine2{};
  for (uint32_t index : drawOrder_) {
    const WalkCanvas& wc = walkCanvases_[index];
    UICanvas* c = wc.canvas;
    RectTransform* rt = wc.rt;
    // The world-space canvases before the first screen canvas are DrawWorld's.
    if (!screenSeen) worldCount_ = order_.size();
    // Once set, this freezes worldCount_. With 3 graphics on world canvases before the first
    // screen canvas the count stays 3, and a world canvas sorted later is left to Draw.
    screenSeen = screenSeen || !c->worldSpace();
    Affine2 toPx, parentToPx;
    Vec2 size, mn{0, 0};
    if (!c->worldSpace()) {
      float s = c->ScaleFactor();
      size = {Screen::width() / s, H / s};
      // Flips y, since canvas units run up from the bottom left and pixels run down from the top
      // left. With s = 2 and H = 1280, a canvas y of 100 becomes pixel 1280 - 200 = 1080.
      toPx = parentToPx = {s, 0, 0, -s, 0, H};
    } else {
      // Without a camera a world canvas has no place on screen, so it adds no graphics and its
      // rects keep their previous layout.
      if (!cam) continue;
      toPx = worldToPx * LocalToWorld(c->transform());
      parentToPx = worldToPx;
      size = rt ? rt->sizeDelta : Vec2{100, 100};
      Vec2 pivot = rt ? rt->pivot : Vec2{0.5f, 0.5f};
      // The object's position is the pivot, so the rect extends to both sides of it: 100 wide with
      // a pivot of 0.5 starts at -50.
      mn = {-pivot.x * size.x, -pivot.y * size.y};
    }
    if (rt) rt->SetLayout(toPx, size, c, parentToPx);
    AppendGraphics(wc.graphics, wc.graphicsEnd);
    LayoutNodes(wc, toPx, mn, size);
  }
  // With no screen canvas at all, every graphic belongs to DrawWorld.
  if (!screenSeen) worldCount_ = order_.size();
  return order_;
}

void UISystem::DrawWorld(DrawTarget& canvas) {
  EngineScope scope(engine_);
  Layout(true);
  DrawGraphics(order_, 0, worldCount_, canvas);
  // Set after drawing because Layout resets it. Draw compares it with the current frame to decide
  // whether to leave these graphics out.
  worldFrame_ = DrawnFrame();
}

uint64_t UISystem::DrawnFrame() const {
  RenderSystem* rs = RenderSystem::Of(engine_);
  // Adding 1 keeps the first frame from being 0, the value that stands for no frame.
  return rs ? rs->framesDrawn() + 1 : 0;
}

void UISystem::Draw(DrawTarget& canvas) {
  EngineScope scope(engine_);
  size_t from = 0;
  // Only in the frame being drawn: a target drawn later (a screenshot) gets everything.
  if (worldFrame_ != 0 && worldFrame_ == DrawnFrame())
    from = worldCount_;
  else
    Layout(true);
  // Starts past the world graphics only if DrawWorld painted them in this same frame and no layout
  // has run since.
  DrawGraphics(order_, from, order_.size(), canvas);
  LookHash* looks = canvas.Looks();
  for (auto& cmd : engine_.Statics<GuiFrame>().commands) {
    if (looks) {
      looks->Bytes(&cmd.rect, sizeof cmd.rect);
      looks->Add(cmd.color);
      looks->Add(cmd.text);
      // The size is shifted clear of the alignment, so the two cannot blur together: size 20
      // contributes 5120 plus the alignment's value.
      looks->Mix(static_cast<uint64_t>(cmd.pixelSize) << 8 | static_cast<uint64_t>(cmd.align));
    } else if (cmd.pixelSize == 0) {
      canvas.Fill(Canvas::RoundedRect(Affine2{}, {cmd.rect.x, cmd.rect.y},
                                      {cmd.rect.x + cmd.rect.width, cmd.rect.y + cmd.rect.height}, 6),
                  cmd.color);
    } else {
      TextStyle st;
      st.pixelSize = cmd.pixelSize;
      st.align = cmd.align;
      st.wrapWidth = static_cast<int>(cmd.rect.width);
      Color shadow{0, 0, 0, 0.5f};
      DrawTextBox(canvas, cmd.text, {cmd.rect.x, cmd.rect.y}, {cmd.rect.width, cmd.rect.height}, st,
                  cmd.align == TextAlign::Center ? 1 : 0, cmd.color, &shadow);
    }
  }
}

std::vector<GameObject*> UISystem::RaycastAll(Vec2 screen) {
  Layout();
  std::vector<GameObject*> hits;
  if (BlockerAt(screen)) return hits;
  // Walks from the last painted to the first, and lists an object with several graphics once, at
  // its topmost one.
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    Graphic* g = *it;
    if (!g->raycastTarget) continue;
    RectTransform* rt = g->rect();
    if (rt && rt->Contains(screen) && std::find(hits.begin(), hits.end(), &g->gameObject()) == hits.end())
      hits.push_back(&g->gameObject());
  }
  return hits;
}

void UISystem::AddBlocker(std::weak_ptr<ScreenBlocker> blocker) { blockers_.push_back(std::move(blocker)); }

ScreenBlocker* UISystem::BlockerAt(Vec2 screen) {
  // Dropping expired entries first is what lets the loop below use each lock() result without a
  // null check.
  std::erase_if(blockers_, [](const std::weak_ptr<ScreenBlocker>& w) { return w.expired(); });
  for (auto it = blockers_.rbegin(); it != blockers_.rend(); ++it) {
    auto b = it->lock();
    // The newest blocker is asked first, and a modal one ends the search wherever the point lies.
    // The returned pointer does not keep the blocker alive.
    if (b->Modal() || b->Covers(screen)) return b.get();
  }
  return nullptr;
}

void UISystem::OnSceneLoaded() {
  // The scene's controls are gone; blockers outlive scenes and keep their pointers.
  std::erase_if(captures_, [](const auto& c) { return c.second.blocker.expired(); });
}

// Gives null when both the blocker and the control are gone, which callers take as a capture to
// discard.
PointerHandler* UISystem::Capture::Handler() const {
  if (auto b = blocker.lock()) return b.get();
  return dynamic_cast<PointerHandler*>(control.get());
}

void UISystem::SyncModal() {
  bool modal = std::any_of(blockers_.begin(), blockers_.end(), [](const std::weak_ptr<ScreenBlocker>& w) {
    auto b = w.lock();
    return b && b->Modal();
  });
  // Acts only on a change of state, so it can be called several times in a frame at no cost to
  // captures.
  if (modal == modal_) return;
  modal_ = modal;
  engine_.input().SetCaptured(modal);
  if (!modal) return;
  // Controls under a modal blocker let go as if the finger had slid off them.
  for (auto it = captures_.begin(); it != captures_.end();) {
    // Pointers already held by a living blocker stay with it; only those on controls are released.
    if (!it->second.blocker.expired()) {
      ++it;
      continue;
    }
    Behaviour* control = it->second.control.get();
    it = captures_.erase(it);
    if (auto* ph = dynamic_cast<PointerHandler*>(control)) ph->OnPointerUp({}, false);
  }
}

namespace {
// The control a press on this object belongs to: its own or the nearest parent's.
Behaviour* HandlerFor(GameObject* go) {
  // Disabled controls are passed over, so a press on one goes to the nearest enabled handler among
  // its parents.
  for (Transform* t = &go->transform(); t; t = t->parent())
    for (auto& b : t->gameObject().behaviours())
      if (b->isActiveAndEnabled() && dynamic_cast<PointerHandler*>(b.get())) return b.get();
  return nullptr;
}

// The blocker as the list keeps it, so a capture does not keep it alive.
std::weak_ptr<ScreenBlocker> WeakOf(const std::vector<std::weak_ptr<ScreenBlocker>>& list, ScreenBlocker* b) {
  for (auto& w : list)
    if (auto s = w.lock(); s.get() == b) return w;
  return {};
}
}  // namespace

void UISystem::BeginFrame() {
  EngineScope scope(engine_);
  Layout(true);
  SyncModal();
  Input& in = engine_.input();
  for (const PointerSample& p : Touches::Of(engine_).Samples(engine_)) {
    if (p.wentDown) {
      ScreenBlocker* blocker = BlockerAt(p.position);
      std::vector<GameObject*> hits = blocker ? std::vector<GameObject*>{} : RaycastAll(p.position);
      // Only the topmost object counts. If neither it nor its parents handle pointers, the press
      // is lost and does not fall through to controls beneath.
      Behaviour* h = hits.empty() ? nullptr : HandlerFor(hits.front());
      // A press anywhere else ends the editing of a focused field.
      for (InputField* f : engine_.FindObjectsOfType<InputField>())
        if (f->isFocused() && f != h) f->DeactivateInputField();
      if (blocker) {
        if (p.id == kMousePointer) in.SwallowPointer();
        captures_[p.id] = {{}, WeakOf(blockers_, blocker)};
        blocker->OnPointerDown(p.position);
      } else if (h) {
        // The capture is stored before the callback, so the pointer already has its owner while
        // OnPointerDown runs.
        captures_[p.id] = {h, {}};
        dynamic_cast<PointerHandler*>(h)->OnPointerDown(p.position);
      }
    }
    auto it = captures_.find(p.id);
    // A pointer that did not go down on a control or blocker is ignored here, even when it later
    // slides over one.
    if (it == captures_.end()) continue;
    // A copy, because the map entry is erased before OnPointerUp while the blocker and control are
    // still needed for the inside test.
    Capture capture = it->second;
    PointerHandler* ph = capture.Handler();
    if (!ph) {
      captures_.erase(it);
      continue;
    }
    // The frame of the press delivers no drag. A tap that starts and ends within one frame still
    // gets its down and then its up.
    if (p.held && !p.wentDown) ph->OnPointerDrag(p.position);
    if (p.wentUp || !p.held) {
      bool inside;
      if (auto b = capture.blocker.lock()) {
        inside = BlockerAt(p.position) == b.get();
      } else {
        std::vector<GameObject*> hits = RaycastAll(p.position);
        // Compares handlers, not hit objects, so a release over a button's child label counts as
        // inside, while one over something covering the button does not.
        inside = !hits.empty() && HandlerFor(hits.front()) == capture.control.get();
      }
      captures_.erase(it);
      ph->OnPointerUp(p.position, inside);
    }
  }
  // Captures of pointers that vanished (a finger lost between frames) are released.
  auto samples = Touches::Of(engine_).Samples(engine_);
  for (auto it = captures_.begin(); it != captures_.end();) {
    bool live = std::any_of(samples.begin(), samples.end(),
                            [&](const PointerSample& s) { return s.id == it->first; });
    if (!live) {
      PointerHandler* ph = it->second.Handler();
      it = captures_.erase(it);
      if (ph) ph->OnPointerUp({}, false);
    } else {
      ++it;
    }
  }
  // A blocker closed by its pointer lets go of the input at once.
  SyncModal();

  // Typed text goes to a single field; if several report focus, the last one found receives it.
  InputField* focused = nullptr;
  for (InputField* f : engine_.FindObjectsOfType<InputField>())
    if (f->isFocused()) focused = f;
  if (focused) {
    std::string typed = in.TakeTyped();
    // The keyboard is the field's now: game code no longer sees these keys.
    if (in.RawKeyDown("Backspace")) typed += '\b';
    if (in.RawKeyDown("Return") || in.RawKeyDown("Enter")) typed += '\n';
    if (!typed.empty()) focused->Type(typed);
  }
}

// A graphic is listed at most once, since a second entry would step its fade twice a frame and end
// it in half the time.
void UISystem::AddFading(Graphic& g) {
  for (const Ref<Graphic>& f : fading_)
    if (f == &g) return;
  fading_.push_back(&g);
}

void UISystem::LateFrame() {
  EngineScope scope(engine_);
  // A sleeping graphic keeps its place and its fade where it is.
  std::erase_if(fading_, [&](const Ref<Graphic>& r) {
    Graphic* g = r.get();
    // Drops graphics that are gone or whose fade has ended. StepFade is reached only for active
    // ones not awaiting destruction.
    return !g || (g->isActiveAndEnabled() && !g->destroyPending() && !g->StepFade(engine_.time()));
  });
  SyncModal();  // an overlay shown during this frame blocks the immediate-mode pass already
  // Last frame's commands survive until here, so drawing between two passes repeats the same boxes
  // and labels.
  engine_.Statics<GuiFrame>().commands.clear();
  engine_.ForEachHook(Behaviour::kOnGUI, [](Behaviour& b) { b.OnGUI(); });
}

bool IsPointerOverUI() {
  Engine& e = Engine::Current();
  UISystem* ui = UISystem::Of(e);
  if (!ui) return false;
  Vec2 p = e.input().pointerPosition();
  // The blocker is asked first because RaycastAll returns nothing beneath one, which would read as
  // no UI.
  return ui->BlockerAt(p) || !ui->RaycastAll(p).empty();
}

void GUI::Box(GuiRect r, Color c) {
  Engine::Current().Statics<GuiFrame>().commands.push_back({r, c, {}, 0, TextAlign::Left});
}

void GUI::Label(GuiRect r, const std::string& text, int pixelSize, Color c, TextAlign align) {
  // The minimum of 4 also keeps a label from being stored with size 0 and painted as a box.
  Engine::Current().Statics<GuiFrame>().commands.push_back({r, c, text, std::max(4, pixelSize), align});
}

// Keeps no state of its own: each pass tests the pointer afresh and records a box and then a
// label, which is painted over it. The text is half the height, so a button 40 pixels high gets
// size 20.
bool GUI::Button(GuiRect r, const std::string& text) {
  Engine& e = Engine::Current();
  Vec2 p = e.input().pointerPosition();
  // The pointer's y runs up from the bottom and the rect's runs down from the top, so it is
  // flipped before the test.
  bool over = r.Contains({p.x, Screen::height() - p.y});
  Box(r, over && e.input().GetPointer() ? Color{0.2f, 0.22f, 0.3f, 0.9f} : Color{0.12f, 0.13f, 0.18f, 0.85f});
  Label(r, text, static_cast<int>(r.height * 0.5f), {1, 1, 1, 1}, TextAlign::Center);
  return over && e.input().GetPointerUp();
}

}  // namespace bv
