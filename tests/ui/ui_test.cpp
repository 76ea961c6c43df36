// Layout, hit tests and the events of buttons, input fields and sliders.
#include <functional>
#include <map>

#include "platform/render/render_system.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_system.h"
#include "ui_fixture.h"

namespace bv::test {
namespace {

using nlohmann::json;

json Img(bool raycast = true) { return {{"type", "Image"}, {"raycastTarget", raycast}}; }
// The call refers to its receiver by the name "Target", so a scene that uses this also needs the
// object from Target().
json Click(const std::string& method) {
  json call = {{"target", {{"ref", "Target"}}}, {"method", method}};
  return {{"type", "Button"}, {"onClick", json::array({call})}};
}
json Target() { return {{"name", "Target"}, {"components", {{{"type", "Recorder"}}}}}; }

TEST_F(UITest, AnchorsPlaceRectsAndScaleWithTheScreen) {
  Scene({CanvasObject({UiObject("TopRight", {1, 1}, {-50, -48}, {64, 64}, {Img()}),
                       UiObject("Stretch", {0, 0}, {0, 0}, {-40, -40}, {Img()})})});
  // Stretched anchors: override both corners.
  auto* st = Get<RectTransform>("Canvas/Stretch");
  // UiObject puts both anchors on one point, where sizeDelta is the size itself. With the anchors
  // on opposite corners it is added to the parent's size: 1136 - 40 = 1096 wide and 640 - 40 = 600
  // high.
  st->anchorMax = {1, 1};
  Frames();
  auto* tr = Get<RectTransform>("Canvas/TopRight");
  // The anchor is the top right corner of the 1136 by 640 screen, so the centre lies at 1136 - 50
  // = 1086 and 640 - 48 = 592.
  EXPECT_NEAR(tr->ScreenCenter().x, 1086, 0.01);
  EXPECT_NEAR(tr->ScreenCenter().y, 592, 0.01);
  EXPECT_NEAR(st->rectSize().x, 1096, 0.01);
  EXPECT_NEAR(st->rectSize().y, 600, 0.01);

  Screen::SetSize(2272, 1280);  // twice the designed size: everything scales by two
  Frames();
  EXPECT_NEAR(tr->ScreenCenter().x, 2272 - 100, 0.01);
  EXPECT_NEAR(tr->ScreenCenter().y, 1280 - 96, 0.01);
  // The 64 wide rect is now 128 pixels wide, so its edge lies 64 from the centre: 63 is inside and
  // 65 outside.
  EXPECT_TRUE(tr->Contains({2272 - 100 + 63, 1280 - 96}));
  EXPECT_FALSE(tr->Contains({2272 - 100 + 65, 1280 - 96}));
}

TEST_F(UITest, HitTestFindsTopmostTargetsOnly) {
  Scene({CanvasObject({UiObject("Back", {0.5f, 0.5f}, {0, 0}, {300, 300}, {Img()}),
                       UiObject("Front", {0.5f, 0.5f}, {0, 0}, {100, 100}, {Img()}),
                       UiObject("Ghost", {0.5f, 0.5f}, {0, 0}, {100, 100}, {Img(false)})}),
         CanvasObject({UiObject("Overlay", {0, 0}, {50, 50}, {100, 100}, {Img()})}, 5)});
  UISystem* ui = UISystem::Of(*engine);
  // The middle of the screen. Ghost is the last sibling there and would come first, but it is no
  // raycast target and must be missing from the hits.
  auto hits = ui->RaycastAll({568, 320});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0]->name, "Front");
  EXPECT_EQ(hits[1]->name, "Back");
  // Front reaches 50 pixels from the centre and Back 150, so 120 meets Back alone and 200 meets
  // nothing.
  EXPECT_EQ(ui->RaycastAll({568 + 120, 320}).front()->name, "Back");
  EXPECT_TRUE(ui->RaycastAll({568 + 200, 320}).empty());
  EXPECT_EQ(ui->RaycastAll({50, 50}).front()->name, "Overlay");

  engine->input().SetPointer({10, 600}, false);
  EXPECT_FALSE(IsPointerOverUI());
  engine->input().SetPointer({568, 320}, false);
  EXPECT_TRUE(IsPointerOverUI());
  // With these two hidden only Ghost is left under the pointer, and it must not count as UI.
  engine->Find("Canvas/Front")->SetActive(false);
  engine->Find("Canvas/Back")->SetActive(false);
  Frames();
  EXPECT_FALSE(IsPointerOverUI());
}

TEST_F(UITest, ButtonCallsBoundOperationOnReleaseInside) {
  Scene({Target(), CanvasObject({UiObject("B", {0.5f, 0.5f}, {0, 0}, {100, 60}, {Img(), Click("Hit")})})});
  auto* rec = Get<Recorder>("Target");
  Down({568, 320});
  EXPECT_TRUE(rec->calls.empty());  // not on the way down
  Up({568, 320});
  EXPECT_EQ(rec->calls, std::vector<std::string>{"Hit"});

  Down({568, 320});
  // The button spans 518 to 618 across and 290 to 350 up, so this release falls outside it and the
  // count stays at one.
  Up({900, 100});  // slid off before letting go
  EXPECT_EQ(rec->calls.size(), 1u);

  Get<Button>("Canvas/B")->interactable = false;
  Tap({568, 320});
  EXPECT_EQ(rec->calls.size(), 1u);
  // Press from code must respect interactable just as a tap does.
  Get<Button>("Canvas/B")->Press();
  EXPECT_EQ(rec->calls.size(), 1u);
}

TEST_F(UITest, ButtonUnderAnotherButtonIsNotPressed) {
  Scene({Target(), CanvasObject({UiObject("Under", {0.5f, 0.5f}, {0, 0}, {200, 200}, {Img(), Click("Other")}),
                                 UiObject("Over", {0.5f, 0.5f}, {0, 0}, {80, 80}, {Img(), Click("Hit")})})});
  Tap({568, 320});
  // Over ends 40 pixels from the centre and Under 100, so 90 reaches Under alone. The exact list
  // of calls also shows that the first tap did not go through to Under.
  Tap({568 + 90, 320});
  EXPECT_EQ(Get<Recorder>("Target")->calls, (std::vector<std::string>{"Hit", "Other"}));
}

TEST_F(UITest, ButtonWithUnknownOperationLogsAndKeepsRunning) {
  // Recorder describes only Hit and Other, so this name can be found to be wrong when the button
  // is pressed; the test wants a warning then, not a failure.
  Scene({Target(), CanvasObject({UiObject("B", {0.5f, 0.5f}, {0, 0}, {100, 60}, {Img(), Click("Nope")})})});
  Tap({568, 320});
  EXPECT_TRUE(engine->log().Contains("no operation 'Nope'", LogLevel::Warning));
}

// Puts one input field of at most five characters in the middle of the screen and records what its
// two events report, in order, in changes and ends.
class InputFieldTest : public UITest {
 protected:
  // The base SetUp comes first because Scene and Get need the engine. The listeners hold this,
  // which is sound because TearDown destroys the engine while the fixture's vectors still live.
  void SetUp() override {
    UITest::SetUp();
    Scene({CanvasObject({UiObject("Field", {0.5f, 0.5f}, {0, 0}, {300, 50},
                                  {Img(), {{"type", "InputField"}, {"characterLimit", 5}}})})});
    field = Get<InputField>("Canvas/Field");
    field->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
    field->onEndEdit.AddListener([this](const std::string& s) { ends.push_back(s); });
  }
  void Type(const std::string& s) {
    engine->input().SetTyped(s);
    Frames();
  }
  // Press and release each get a frame of their own, so the key is up again before the next call
  // and a repeat counts as a new press.
  void Key(const std::string& k) {
    engine->input().SetKey(k, true);
    Frames();
    engine->input().SetKey(k, false);
    Frames();
  }
  InputField* field = nullptr;
  std::vector<std::string> changes, ends;
};

TEST_F(InputFieldTest, TypingNeedsFocusAndReportsEachChange) {
  Type("ignored");
  EXPECT_TRUE(changes.empty());
  Tap({568, 320});
  ASSERT_TRUE(field->isFocused());
  Type("ab");
  Type("c");
  Key("Backspace");
  EXPECT_EQ(changes, (std::vector<std::string>{"ab", "abc", "ab"}));
  // The text is "ab" after the Backspace, so there is room for three more characters: "wxy" goes
  // in and "z" is dropped.
  Type("wxyz");  // limit of five characters
  EXPECT_EQ(field->text(), "abwxy");
  Key("Return");
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, std::vector<std::string>{"abwxy"});
}

TEST_F(InputFieldTest, PressElsewhereEndsEditingAndCodeCanClearAndRefocus) {
  Tap({568, 320});
  Type("hé");  // two characters, three bytes
  // Nothing lies at this point: the field spans 418 to 718 across and 295 to 345 up. The press
  // takes the focus away and must report the end of editing once.
  Tap({50, 50});
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, std::vector<std::string>{"hé"});
  // Without focus the key must leave the text as it is.
  Key("Backspace");
  EXPECT_EQ(field->text(), "hé");

  field->SetText("");  // clearing is a change of value
  EXPECT_EQ(changes.back(), "");
  // Remembers the count after the clearing, to show that setting the same empty text again reports
  // nothing.
  size_t n = changes.size();
  field->SetText("");
  EXPECT_EQ(changes.size(), n);
  field->ActivateInputField();
  EXPECT_TRUE(field->isFocused());
  Type("ok");
  EXPECT_EQ(field->text(), "ok");
}

TEST_F(UITest, SliderFollowsDragAndReportsChanges) {
  Scene({CanvasObject(
      {UiObject("S", {0.5f, 0.5f}, {0, 0}, {200, 20}, {Img(), {{"type", "Slider"}, {"value", 0.5}}},
                {UiObject("Fill", {0, 0}, {0, 0}, {0, 0}, {Img(false)})})})});
  auto* s = Get<Slider>("Canvas/S");
  std::vector<float> got;
  s->onValueChanged.AddListener([&](float v) { got.push_back(v); });
  EXPECT_FLOAT_EQ(s->value(), 0.5f);  // the data value does not notify
  // The slider is 200 wide around 568, so it starts at 468, and 618 is 150 / 200 = 0.75 of the
  // way.
  Down({568 + 50, 320});              // three quarters along
  EXPECT_NEAR(s->value(), 0.75f, 1e-4);
  engine->input().SetPointer({568 + 500, 320}, true);  // dragged past the end
  Frames();
  Up({568 + 500, 320});
  EXPECT_FLOAT_EQ(s->value(), 1.0f);
  // One event for 0.75 and one for 1.0. The release at the same point changes no value and so adds
  // none.
  ASSERT_EQ(got.size(), 2u);
  s->SetValue(1.0f);  // unchanged: no event
  // Clamped to 0, which does differ from 1.0 and gives the third event.
  s->SetValue(-3);
  EXPECT_EQ(got.size(), 3u);
  EXPECT_FLOAT_EQ(got.back(), 0.0f);
}

TEST_F(UITest, CrossFadeFollowsScaledOrUnscaledTime) {
  Scene({CanvasObject({UiObject("A", {0.5f, 0.5f}, {0, 0}, {10, 10}, {Img()}),
                       UiObject("B", {0.5f, 0.5f}, {0, 0}, {10, 10}, {Img()})})});
  // Scaled time stands still from here, so only a fade that runs on unscaled time can move.
  engine->time().timeScale = 0;
  auto* a = Get<Image>("Canvas/A");
  auto* b = Get<Image>("Canvas/B");
  a->CrossFadeAlpha(0, 0.5f, true);
  b->CrossFadeAlpha(0, 0.5f, false);
  // 15 frames are 0.25 s, half of the 0.5 s fade, so a is at one half while b has not begun.
  Frames(15);
  EXPECT_NEAR(a->fadeAlpha(), 0.5f, 0.02f);
  EXPECT_FLOAT_EQ(b->fadeAlpha(), 1.0f);
  // 45 frames in all are 0.75 s, past the end of the fade: alpha must stop at 0 and not run below
  // it.
  Frames(30);
  EXPECT_FLOAT_EQ(a->fadeAlpha(), 0.0f);
}

class GuiProbe : public Behaviour {
  BV_BEHAVIOUR(GuiProbe)
 public:
  int passes = 0, clicks = 0;
  void OnGUI() override {
    ++passes;
    if (GUI::Button({10, 10, 100, 40}, "Go")) ++clicks;
  }
};

TEST_F(UITest, ImmediateModePassRunsEveryFrameAndReportsClicks) {
  // Registered before the scene is loaded, since the scene asks for the component by its type
  // name.
  engine->registry().Register<GuiProbe>();
  Scene({{{"name", "G"}, {"components", {{{"type", "GuiProbe"}}}}}});
  auto* g = Get<GuiProbe>("G");
  Frames(3);
  EXPECT_EQ(g->passes, 3);
  Tap({50, 640 - 30});  // screen y counts from the bottom, GUI rects from the top
  // The rect covers 10 to 50 from the top and the tap lands 30 from it. Tap runs two frames, and
  // so two passes, but just one of them may report the click.
  EXPECT_EQ(g->clicks, 1);
}

TEST_F(UITest, FilledImageDrawsOnlyItsAmount) {
  Scene({{{"name", "Cam"}, {"components", {{{"type", "Camera"}}}}},
         CanvasObject({UiObject(
             "Bar", {0.5f, 0.5f}, {0, 0}, {200, 40},
             {{{"type", "Image"}, {"color", "#ff0000"}, {"imageType", "filled"}, {"fillAmount", 0.25}}})})});
  const Canvas& c = RenderSystem::Of(*engine)->DrawFrame();
  // The bar spans 468 to 668, and a quarter of it ends at 518. Of the three samples 478 lies in
  // the filled part, 558 and 658 beyond it.
  EXPECT_GT(c.Pixel(568 - 90, 320).r, 0.95f);  // first quarter from the left
  EXPECT_LT(c.Pixel(568 - 10, 320).r, 0.9f);
  EXPECT_LT(c.Pixel(568 + 90, 320).r, 0.9f);
}

// The layout keeps its walk over the hierarchy between frames: after each change a player could make
// happen, it must lay out and draw the same graphics, in the same order and places, as a fresh walk.
TEST_F(UITest, LayoutFollowsEveryChangeOfTheHierarchyItWalks) {
  // Plain has no RectTransform or graphic of its own, so the walk has to pass through a bare
  // object to reach S.
  json plain = {{"name", "Plain"}, {"children", {UiObject("S", {0.5f, 0.5f}, {30, 0}, {10, 10}, {Img()})}}};
  json second = CanvasObject({UiObject("T", {0, 0}, {20, 20}, {10, 10}, {Img()})}, 1);
  // CanvasObject names each canvas "Canvas"; the second needs its own name for the lookups by path
  // below.
  second["name"] = "Second";
  Scene({CanvasObject({UiObject("P", {0.5f, 0.5f}, {0, 0}, {40, 40}, {Img()},
                                {UiObject("Q", {1, 1}, {0, 0}, {8, 8}, {Img()})}),
                       plain}),
         second});
  Frames();
  UISystem* ui = UISystem::Of(*engine);
  // Found while active: a lookup by path finds no hidden object.
  std::map<std::string, GameObject*> objects;
  for (const char* path : {"Canvas/P", "Canvas/P/Q", "Canvas/Plain", "Canvas/Plain/S", "Second", "Second/T"})
    objects[path] = engine->Find(path);
  auto go = [&](const std::string& path) { return objects.at(path); };
  // Pairs each graphic with a copy of its transform in layout order, so comparing two snapshots
  // checks which graphics are there, their order and their places.
  auto snapshot = [&](UISystem& sys) {
    std::vector<std::pair<const Graphic*, Affine2>> out;
    for (Graphic* g : sys.Layout(true)) out.emplace_back(g, g->rect()->toPixels());
    return out;
  };
  // The steps build on each other: each starts from the hierarchy the one before has left. Order
  // matters, for instance Canvas/P is destroyed near the end, and its pointer in objects must not
  // be used after that.
  struct Step {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"child hidden", [&] { go("Canvas/P/Q")->SetActive(false); }},
      {"child shown", [&] { go("Canvas/P/Q")->SetActive(true); }},
      {"parent hidden", [&] { go("Canvas/P")->SetActive(false); }},
      {"parent shown", [&] { go("Canvas/P")->SetActive(true); }},
      {"graphic disabled", [&] { go("Canvas/P")->GetComponent<Image>()->SetEnabled(false); }},
      {"graphic added", [&] { go("Canvas/Plain/S")->AddComponent<Image>(); }},
      {"sibling order", [&] { go("Canvas/Plain")->transform().SetSiblingIndex(0); }},
      {"moved to the other canvas",
       [&] { go("Canvas/Plain/S")->transform().SetParent(&go("Second/T")->transform()); }},
      {"rect moved",
       [&] {
         go("Second/T")->GetComponent<RectTransform>()->anchoredPosition = {50, 60};
       }},
      {"canvas order", [&] { go("Second")->GetComponent<UICanvas>()->sortingOrder = -1; }},
      {"canvas disabled", [&] { go("Second")->GetComponent<UICanvas>()->SetEnabled(false); }},
      {"canvas enabled", [&] { go("Second")->GetComponent<UICanvas>()->SetEnabled(true); }},
      {"object destroyed", [&] { engine->Destroy(go("Canvas/P")); }},
      {"object created",
       [&] {
         GameObject& n = engine->CreateObject("N", &go("Second")->transform());
         n.AddComponent<RectTransform>().sizeDelta = {12, 12};
         n.AddComponent<Image>();
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    auto before = snapshot(*ui);
    step.change();
    auto kept = snapshot(*ui);  // in the same frame
    // A new system has no walk kept from earlier, so its layout is the measure for the kept one.
    UISystem fresh(*engine);
    EXPECT_EQ(kept, snapshot(fresh));
    Frames();
    auto after = snapshot(*ui);
    EXPECT_EQ(after, snapshot(fresh));
    // Shows that the step changed something; without it, a step with no effect would pass the
    // comparisons above and test nothing.
    EXPECT_NE(after, before);
  }
}

// Labels over fighters are world-space canvases made after the HUD at the same sorting order: the
// HUD still lies over them, for the eye and for presses. A target that keeps the HUD's picture draws
// them apart (DrawWorld), and only for the frame being drawn: a screenshot after it shows them.
TEST_F(UITest, ScreenCanvasesLieOverWorldCanvasesOfTheSameOrder) {
  // The scale turns the 60 by 60 rect into 3 by 3 world units. It has to show around the 40 pixel
  // panel for the checks 30 pixels from the centre.
  json label = {
      {"name", "Label"},
      {"scale", {0.05, 0.05}},
      {"components",
       {{{"type", "UICanvas"}, {"renderMode", "world"}},
        {{"type", "RectTransform"}, {"sizeDelta", {60, 60}}}}},
      {"children",
       {UiObject("Dot", {0.5f, 0.5f}, {0, 0}, {60, 60}, {{{"type", "Image"}, {"color", "#ff0000"}}})}}};
  Scene({{{"name", "Cam"}, {"components", {{{"type", "Camera"}}}}},
         CanvasObject({UiObject("Panel", {0.5f, 0.5f}, {0, 0}, {40, 40},
                                {{{"type", "Image"}, {"color", "#0000ff"}}})}),
         label});
  Frames();
  auto hits = UISystem::Of(*engine)->RaycastAll({568, 320});
  // The label comes later in the scene at an equal order, so scene order alone would put Dot
  // first.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0]->name, "Panel");
  EXPECT_EQ(hits[1]->name, "Dot");
  RenderSystem* rs = RenderSystem::Of(*engine);
  const Canvas& c = rs->DrawFrame();
  EXPECT_GT(c.Pixel(568, 320).b, 0.95f);
  // The panel ends 20 pixels from the centre, so at 30 the label is seen.
  EXPECT_GT(c.Pixel(568 + 30, 320).r, 0.95f);  // the label around the panel

  // Draws nothing and just records the colour of each Fill, so the test can count how often a
  // graphic is drawn. By answering true in KeepsPictures it asks for the overlays to come through
  // Overlays.
  struct Counting : DrawTarget {
    int width() const override { return 1136; }
    int height() const override { return 640; }
    void Clear(Color) override {}
    void VerticalGradient(Color, Color) override {}
    void Fill(const std::vector<Contour>&, Color col) override { fills.push_back(col); }
    void Fill(const Contour&, Color col) override { fills.push_back(col); }
    void BlendMask(const std::shared_ptr<const AlphaMask>&, int, int, Color) override {}
    bool KeepsPictures() const override { return true; }
    void Overlays(const std::function<void(DrawTarget&)>& draw) override {
      draw(*this);
      draw(*this);  // hashed, then drawn
    }
    std::vector<Color> fills;
  } kept;
  rs->DrawFrame(kept);
  int red = 0, blue = 0;
  // Counts the fills that are nearly pure red, the label, and nearly pure blue, the panel; other
  // colours add to neither.
  for (Color col : kept.fills) red += col.r > 0.9f && col.b<0.1f, blue += col.b> 0.9f && col.r < 0.1f;
  EXPECT_EQ(red, 1);   // once, apart from the kept overlays
  EXPECT_EQ(blue, 2);  // in each pass over the overlays
  // Back on the default target the label must be in the picture again, so the separate drawing
  // must not outlast the frame above.
  EXPECT_GT(rs->DrawFrame().Pixel(568 + 30, 320).r, 0.95f);
}

}  // namespace
}  // namespace bv::test
