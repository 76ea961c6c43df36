// The GPU path's kept pictures: what stands still at the bottom of the world (the static run) and the
// overlays are kept in textures between frames, and every frame drawn with them must look like one
// drawn afresh, however the camera moves (by whole pixels or between them, far or near), whatever
// changes, and whatever the renderer loses. SDL's software renderer stands in for the GPU.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "../support/game_fixture.h"
#include "../ui/ui_fixture.h"
#include "match/quick_start.h"
#include "platform/core/random.h"
#include "platform/net/client.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/png.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite.h"
#include "platform/sdl/sdl_geometry.h"
#include "platform/sdl/sdl_text.h"
#include "platform/sdl/sdl_window.h"
#include "platform/ui/graphics.h"
#include "player/player_controller.h"

namespace bv::test {
namespace {

using nlohmann::json;

struct Diff {
  int largest = 0;
  double mean = 0;
  double far = 0;  // share of pixels more than 48 apart
};

Diff Compare(const Canvas& a, const Canvas& b) {
  Diff d;
  if (a.width() != b.width() || a.height() != b.height()) return {999, 999};
  size_t n = static_cast<size_t>(a.width()) * a.height();
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    int m = 0;
    for (int sh = 0; sh < 24; sh += 8)
      m = std::max(m, std::abs(static_cast<int>(a.pixels()[i] >> sh & 255) -
                               static_cast<int>(b.pixels()[i] >> sh & 255)));
    d.largest = std::max(d.largest, m);
    d.far += m > 48;
    sum += m;
  }
  d.mean = sum / static_cast<double>(n);
  d.far /= static_cast<double>(n);
  return d;
}

// The largest mean difference over a tile of 16 x 16 pixels: a shape gone, moved or a sky of
// another colour shows here however small the rest of the difference.
double WorstTile(const Canvas& a, const Canvas& b) {
  if (a.width() != b.width() || a.height() != b.height()) return 999;
  double worst = 0;
  for (int ty = 0; ty + 16 <= a.height(); ty += 16)
    for (int tx = 0; tx + 16 <= a.width(); tx += 16) {
      double t = 0;
      for (int y = ty; y < ty + 16; ++y)
        for (int x = tx; x < tx + 16; ++x) {
          uint32_t p = a.pixels()[y * a.width() + x], q = b.pixels()[y * a.width() + x];
          int m = 0;
          for (int sh = 0; sh < 24; sh += 8)
            m = std::max(m, std::abs(static_cast<int>(p >> sh & 255) - static_cast<int>(q >> sh & 255)));
          t += m;
        }
      worst = std::max(worst, t / 256);
    }
  return worst;
}

// A frame between pixels is laid filtered where a fresh one draws exact edges, and SDL's software
// renderer cuts the textures' place to a whole pixel toward zero: near, not equal (a dark outline a
// pixel off fills a tile by a fifth). A shape missing or a sky of another colour is far more. A
// still frame is drawn exactly.
void ExpectNear(const Canvas& kept, const Canvas& fresh) {
  Diff d = Compare(kept, fresh);
  EXPECT_LT(d.mean, 2.5) << "largest " << d.largest;
  EXPECT_LT(WorstTile(kept, fresh), 48) << "mean " << d.mean;
}
void ExpectSame(const Canvas& kept, const Canvas& fresh) {
  Diff d = Compare(kept, fresh);
  // SDL's software renderer cuts vertices to whole pixels toward zero, so an edge of a shape
  // reaching past the top or left of the view moves by a pixel where the textures hold it whole.
  EXPECT_LT(d.mean, 0.4) << "largest " << d.largest;
  EXPECT_LT(d.far, 0.01) << "largest " << d.largest;
}

json Sprite(const char* shape, const char* color, int order, Vec2 size, json extra = json::object()) {
  json s = {{"type", "SpriteRenderer"},
            {"shape", shape},
            {"color", color},
            {"sortingOrder", order},
            {"size", {size.x, size.y}}};
  s.update(extra);
  return s;
}

// A backdrop of translucent and outlined shapes over the sky, ground, and one fighter-like box on a
// body that falls nowhere (no gravity) drawn above them; frames go through the GPU path onto a
// surface of the screen's size.
class StaticLayerTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    Screen::SetSize(320, 200);
    json polygon = Sprite("polygon", "#8a86b8", -9, {1, 1},
                          {{"points", json::array({{-9, -2}, {-5, 3.3}, {-1, 0.5}, {2, 2.7}, {9, -2}})}});
    Scene({{{"name", "Cam"},
            {"position", {0, 0, -10}},
            {"components",
             {{{"type", "Camera"},
               {"orthographicSize", 3.3},
               {"backgroundColor", "#3d5ea8"},
               {"backgroundBottom", "#f7c58c"}}}}},
           {{"name", "Sun"},
            {"position", {1.5, 1.7}},
            {"components",
             {Sprite("circle", "#ffe7a8", -10, {1.3, 1.3},
                     {{"outlineColor", {1, 0.9, 0.6, 0.3}}, {"outlineWidth", 0.3}})}}},
           {{"name", "Hills"}, {"components", {polygon}}},
           {{"name", "Cloud"},
            {"position", {-2.2, 2}},
            {"components", {Sprite("circle", "#ffffffcc", -8, {1.7, 0.9})}}},
           {{"name", "Ground"},
            {"position", {0, -2.4}},
            {"components",
             {Sprite("roundedRect", "#5c7f6e", -5, {12.3, 1.1},
                     {{"outlineColor", "#223322"}, {"outlineWidth", 0.07}})}}},
           {{"name", "Ledge"},
            {"position", {-1.3, -0.4}},
            {"rotation", 7},
            {"components", {Sprite("rect", "#c8c0b0", -4, {2.2, 0.3})}}},
           {{"name", "Hero"},
            {"position", {0.4, -1.3}},
            {"components",
             {{{"type", "Rigidbody2D"}, {"gravityScale", 0}},
              Sprite("roundedRect", "#2050e0", 5, {0.4, 0.9})}}}});
    rs = RenderSystem::Of(*engine);
    cam = Camera::main();
    ASSERT_TRUE(cam);
    surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 200, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_TRUE(surface);
    renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_TRUE(renderer);
    target = std::make_unique<SdlGeometryTarget>(renderer);
  }
  void TearDown() override {
    target.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    UITest::TearDown();
  }
  // A frame through the GPU path, with the kept pictures or drawn afresh.
  Canvas Frame(bool kept = true) {
    rs->SetStaticLayers(kept);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    EXPECT_TRUE(target->Begin());
    rs->DrawFrame(*target);
    target->Submit();
    SDL_RenderFlush(renderer);
    rs->SetStaticLayers(true);
    Canvas c(320, 200);
    std::memcpy(c.pixels(), surface->pixels, 320 * 200 * 4);
    return c;
  }
  Canvas Fresh() { return Frame(false); }
  void Settle() {
    for (int i = 0; i < RenderSystem::kSettleFrames; ++i) Frame();
  }
  // The frame as the camera arrives (near a fresh one), then the next with the camera at rest (the
  // same as a fresh one).
  void ExpectLikeFresh() {
    Canvas moving = Frame();
    ExpectNear(moving, Fresh());
    Canvas still = Frame();
    ExpectSame(still, Fresh());
  }
  void MoveCamera(Vec2 by) { cam->transform().SetPosition(cam->transform().position() + Vec3(by)); }
  float PixelsPerUnit() const { return cam->pixelsPerUnit(); }
  RenderSystem* rs = nullptr;
  Camera* cam = nullptr;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SdlGeometryTarget> target;
};

TEST_F(StaticLayerTest, WhatStandsStillUpToTheFirstMoverIsKept) {
  Settle();
  EXPECT_EQ(rs->staticRunLength(), 5u);  // not the body, whose sprite drawn on top of the run
  EXPECT_EQ(target->staticDraws(), 1u);
  ExpectLikeFresh();
  EXPECT_EQ(target->staticDraws(), 1u);
}

// A frame into the software canvas keeps nothing: it hashes no renderer and draws as ever.
TEST_F(StaticLayerTest, TheCanvasDrawsEveryRendererAsItComes) {
  Settle();
  rs->DrawFrame();  // the canvas's own caches of repeated fills warm up
  Canvas kept = rs->DrawFrame();
  rs->SetStaticLayers(false);
  Canvas fresh = rs->DrawFrame();
  EXPECT_EQ(std::memcmp(kept.pixels(), fresh.pixels(), 320 * 200 * 4), 0);
  EXPECT_EQ(rs->staticRunLength(), 5u) << "the run of the last frame that keeps pictures";
}

// The camera scrolling by whole pixels (laid exactly, nothing drawn again), between pixels (laid
// filtered while it moves, drawn again where it comes to rest), diagonally, and past the margin the
// textures keep beyond the view.
TEST_F(StaticLayerTest, ScrolledLayerLooksLikeAFreshDraw) {
  Settle();
  float ppu = PixelsPerUnit();
  struct Case {
    const char* what;
    Vec2 pixels;      // screen pixels, y down
    uint64_t moving;  // drawn again in the frame that moves
    uint64_t still;   // and in the next, at rest
  } cases[] = {{"right a pixel", {1, 0}, 0, 0},
               {"a third of a pixel", {1.0f / 3, 0}, 0, 1},
               {"left forty pixels", {-40, 0}, 0, 0},
               {"up and right between pixels", {27.5f, -36.25f}, 0, 1},
               {"down past the margin", {0, 250}, 1, 0},
               {"past the margin between pixels", {-300.4f, 10}, 1, 0},
               {"further than the textures", {900, -700}, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t draws = target->staticDraws();
    MoveCamera({c.pixels.x / ppu, -c.pixels.y / ppu});
    Canvas moving = Frame();
    ExpectNear(moving, Fresh());
    EXPECT_EQ(target->staticDraws(), draws + c.moving);
    Canvas still = Frame();
    ExpectSame(still, Fresh());
    EXPECT_EQ(target->staticDraws(), draws + c.moving + c.still);
    EXPECT_EQ(rs->staticRunLength(), 5u);
  }
  // Many small steps, each between pixels, then at rest.
  for (int i = 0; i < 40; ++i) {
    MoveCamera({-0.07f, 0.02f});
    ExpectNear(Frame(), Fresh());
  }
  ExpectLikeFresh();
}

// Whatever changes in the run shows in the very next frame.
TEST_F(StaticLayerTest, LayerIsDrawnAgainWhenItsPictureChanges) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool redraw = true;
  } cases[] = {
      {"a hill moves",
       [&] {
         engine->Find("Hills")->transform().SetPosition({0.2f, 0.1f, 0});
       }},
      {"the ledge turns", [&] { engine->Find("Ledge")->transform().SetRotation(-12); }},
      {"the cloud changes colour",
       [&] {
         engine->Find("Cloud")->GetComponent<SpriteRenderer>()->color = {1, 0.3f, 0.3f, 0.5f};
       }},
      {"the sun grows",
       [&] {
         engine->Find("Sun")->GetComponent<SpriteRenderer>()->size = {2, 2};
       }},
      {"the ledge is hidden", [&] { engine->Find("Ledge")->SetActive(false); }},
      {"the cloud is destroyed", [&] { engine->Destroy(engine->Find("Cloud")); }},
      {"the sky changes",
       [&] {
         cam->backgroundColor = {0.9f, 0.2f, 0.2f, 1};
       },
       false},
      {"the camera zooms", [&] { cam->orthographicSize = 2.1f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settle();
    Canvas before = Frame();
    c.change();
    Frames();  // destruction and activation take effect
    Canvas after = Fresh();
    EXPECT_GT(Compare(before, after).largest, 40) << "the change is not visible";
    uint64_t draws = target->staticDraws();
    ExpectSame(Frame(), after);
    // Unless the change left no run to keep (the bottom renderer changed).
    if (rs->staticRunLength() > 0) {
      EXPECT_EQ(target->staticDraws(), draws + (c.redraw ? 1 : 0));
    }
  }
}

// A renderer that moved leaves the run (with all above it) until it has stood still again; one on a
// body that can move, or under an animator, never joins however still it stands.
TEST_F(StaticLayerTest, AnObjectThatMovesLeavesTheLayer) {
  Settle();
  ASSERT_EQ(rs->staticRunLength(), 5u);
  Transform& cloud = engine->Find("Cloud")->transform();
  for (int i = 0; i < 3 * RenderSystem::kSettleFrames; ++i) {
    cloud.SetPosition(cloud.position() + Vec3{0.02f, 0, 0});
    ExpectSame(Frame(), Fresh());
    ASSERT_EQ(rs->staticRunLength(), 2u) << "frame " << i;  // the sun and the hills
  }
  Settle();
  EXPECT_EQ(rs->staticRunLength(), 5u);
  // The ledge gets a body: out for good.
  engine->Find("Ledge")->AddComponent<Rigidbody2D>().gravityScale = 0;
  Frames();
  for (int i = 0; i < 3 * RenderSystem::kSettleFrames; ++i) Frame();
  EXPECT_EQ(rs->staticRunLength(), 4u);
  ExpectSame(Frame(), Fresh());
}

// With the kept run and the overlays (a box and a label, the UI kept the same way), the frame
// matches the same renderer drawing it afresh, while the overlay changes, the camera scrolls and
// the run changes.
TEST_F(StaticLayerTest, GpuPathLayerMatchesAFreshGpuFrame) {
  auto Label = [](int seed) {
    auto m = std::make_shared<AlphaMask>();
    m->width = 30;
    m->height = 9;
    for (int i = 0; i < 30 * 9; ++i) m->alpha.push_back(static_cast<uint8_t>(i * seed % 256));
    return m;
  };
  Vec2 box{20, 20};
  Color tint{1, 0.8f, 0.1f, 0.7f};
  std::shared_ptr<const AlphaMask> label = Label(3);
  rs->AddOverlay([&](DrawTarget& t) {
    t.Fill(Canvas::RoundedRect(Affine2{}, box, box + Vec2{60, 24}, 6), {0.1f, 0.1f, 0.2f, 0.6f});
    t.BlendMask(label, static_cast<int>(box.x) + 4, static_cast<int>(box.y) + 6, tint);
  });
  Settle();
  uint64_t overlays = target->overlayDraws();
  EXPECT_EQ(target->staticDraws(), 1u);
  struct Case {
    const char* what;
    std::function<void()> change;
    uint64_t draws;  // of the run into the textures so far
  } cases[] = {{"as it stands", [] {}, 1},
               {"the overlay moves", [&] { box.x += 3; }, 1},
               {"its text changes", [&] { label = Label(7); }, 1},
               {"its colour changes", [&] { tint.g = 0.2f; }, 1},
               {"scrolled a few pixels, at rest between pixels",
                [&] {
                  MoveCamera({0.1f, -0.07f});
                },
                2},
               {"scrolled past the margin",
                [&] {
                  MoveCamera({-9, 0});
                },
                3},
               {"the ledge moved",
                [&] {
                  engine->Find("Ledge")->transform().SetPosition({1, 0, 0});
                },
                4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    ExpectLikeFresh();
    EXPECT_EQ(target->staticDraws(), c.draws);
  }
  EXPECT_EQ(target->overlayDraws(), overlays + 3) << "once for each change of the overlay";
  // An overlay that changes every frame (a label over a running fighter) is drawn as it comes, not
  // into the textures and then again onto the screen.
  uint64_t now = target->overlayDraws();
  for (int i = 0; i < 10; ++i) {
    box.y += 1;
    ExpectSame(Frame(), Fresh());
  }
  EXPECT_EQ(target->overlayDraws(), now);
}

// The UI's own graphics tell a kept overlay their look in place of drawing into its hash: a change of
// any field that shows is drawn at once, and a UI that stands is drawn into the textures once.
TEST_F(StaticLayerTest, EveryChangeOfAUiGraphicShowsOnTheKeptOverlay) {
  SetTextRasterizer(*engine, CreateSdlText());
  json bar = {{"type", "Image"},
              {"color", "#d04030"},
              {"imageType", "filled"},
              {"fillAmount", 0.7},
              {"sprite", {{"shape", "roundedRect"}, {"cornerRadius", 30}}},
              {"outlineColor", "#101010"},
              {"outlineWidth", 8}};
  json label = {{"type", "Text"}, {"text", "Ready"}, {"fontSize", 110}, {"color", "#ffffff"}};
  engine->content().AddTemplate(
      "Hud", CanvasObject({UiObject("Bar", {0.5f, 0.5f}, {0, 150}, {700, 160}, {bar}),
                           UiObject("Label", {0.5f, 0.5f}, {0, -150}, {900, 180}, {label})}));
  ASSERT_TRUE(engine->Instantiate("Hud"));
  Frames();
  auto* image = engine->Find("Canvas/Bar")->GetComponent<Image>();
  auto* text = engine->Find("Canvas/Label")->GetComponent<Text>();
  ASSERT_TRUE(image && text);
  Settle();
  uint64_t draws = target->overlayDraws();
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"the fill", [&] { image->fillAmount = 0.3f; }},
      {"the colour",
       [&] {
         image->color = {0.1f, 0.8f, 0.2f, 1};
       }},
      {"the tint",
       [&] {
         image->tint = {0.3f, 0.3f, 1, 1};
       }},
      {"the fade", [&] { image->SetFadeAlpha(0.3f); }},
      {"the fill's side", [&] { image->fillOrigin = 1; }},
      {"a full bar", [&] { image->fillAmount = 1; }},
      {"the outline",
       [&] {
         image->outlineColor = {1, 1, 1, 1};
       }},
      {"the corners", [&] { image->sprite.cornerRadius = 2; }},
      {"the shape", [&] { image->sprite.shape = "circle"; }},
      {"a glyph", [&] { image->sprite.glyph = "+"; }},
      {"the text", [&] { text->text = "Go now"; }},
      {"the font size", [&] { text->fontSize = 70; }},
      {"the alignment", [&] { text->alignment = "upperLeft"; }},
      {"bold", [&] { text->bold = true; }},
      {"a shadow", [&] { text->shadow = true; }},
      {"a rim", [&] { text->outlineWidth = 6; }},
      {"the rect moved", [&] { image->rect()->anchoredPosition.x += 90; }},
      {"the rect grew", [&] { text->rect()->sizeDelta.x = 500; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    ExpectSame(Frame(), Fresh());
    ExpectSame(Frame(), Fresh());
  }
  EXPECT_EQ(target->overlayDraws(), draws + std::size(cases)) << "once for each change";
  for (int i = 0; i < 5; ++i) ExpectSame(Frame(), Fresh());
  EXPECT_EQ(target->overlayDraws(), draws + std::size(cases)) << "not again while it stands";
}

// The renderer's target textures lost what they held (a device reset): both kept pictures are drawn
// again before anything is laid from them.
TEST_F(StaticLayerTest, LostTargetsAreDrawnAgain) {
  rs->AddOverlay([](DrawTarget& t) {
    t.Fill(Canvas::RoundedRect(Affine2{}, {20, 20}, {80, 44}, 6), {0.1f, 0.1f, 0.2f, 0.6f});
  });
  Settle();
  uint64_t draws = target->staticDraws(), overlays = target->overlayDraws();
  target->TargetsLost();
  ExpectSame(Frame(), Fresh());
  EXPECT_EQ(target->staticDraws(), draws + 1);
  EXPECT_EQ(target->overlayDraws(), overlays + 1);
}

// The atlas of masks fills up over frames of changing text (damage numbers, the feed). When it is
// full just as the overlays are drawn into their textures, they are drawn again from an empty atlas:
// a label left out would stay out for as long as the overlays draw the same.
TEST_F(StaticLayerTest, OverlaysDrawnWhenTheAtlasIsFullKeepEveryMask) {
  std::shared_ptr<const AlphaMask> label;
  rs->AddOverlay([&](DrawTarget& t) { t.BlendMask(label, 10, 10, {1, 0.9f, 0.2f, 1}); });
  Settle();
  size_t restarts = 0, before = 0;
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE(k);
    auto m = std::make_shared<AlphaMask>();
    m->width = 500;
    m->height = 300;
    for (int i = 0; i < 500 * 300; ++i) m->alpha.push_back(static_cast<uint8_t>((i + k) * 7 % 256));
    label = m;
    Canvas kept = Frame();
    restarts += target->atlasEntries() < before;
    before = target->atlasEntries();
    ExpectSame(kept, Fresh());
    ExpectSame(Frame(), kept);
  }
  EXPECT_GT(restarts, 0u) << "the atlas never filled";
}

// The real first level in a window on the GPU path while the camera wanders (small steps, jumps
// far beyond the kept textures, up and down), the game plays on, the window changes size, the
// renderer loses its targets or its device, and the level changes: every frame as the camera arrives
// looks near a fresh one (no sky without its mountains), every frame at rest like one.
class StaticLayerLevelTest : public GameTest {
 protected:
  StaticLayerLevelTest() : GameTest(9, "static_layer") {}
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GameTest::SetUp();
    SetTextRasterizer(*engine, CreateSdlText());
  }
  Canvas Frame(SdlWindow& window, bool kept = true) {
    RenderSystem::Of(*engine)->SetStaticLayers(kept);
    window.DrawAndPresent();
    RenderSystem::Of(*engine)->SetStaticLayers(true);
    Canvas c;
    EXPECT_TRUE(window.ReadBack(c));
    return c;
  }
  static void Push(Uint32 type) {
    SDL_Event ev{};
    ev.type = type;
    SDL_PushEvent(&ev);
  }
};

TEST_F(StaticLayerLevelTest, Level1FramesLookLikeFreshOnesWhileTheCameraWanders) {
  SdlWindow window(*engine);
  WindowConfig wc;
  wc.vsync = false;
  wc.renderer = RendererChoice::Gpu;
  wc.width = 640;
  wc.height = 360;
  ASSERT_EQ(window.Open(wc), "");
  ASSERT_TRUE(window.gpu());
  SDL_Window* sdlWindow = SDL_RenderGetWindow(window.renderer());
  ASSERT_TRUE(sdlWindow);
  ASSERT_EQ(StartQuickMatch(*engine, {"Level1", "layer", "ann", "", true}), "");
  for (int f = 0; f < 600 && !PlayerController::LocalPlayerInstance(); ++f) Frames(1);
  ASSERT_TRUE(PlayerController::LocalPlayerInstance());
  RenderSystem* rs = RenderSystem::Of(*engine);
  for (int i = 0; i <= RenderSystem::kSettleFrames; ++i) window.DrawAndPresent();
  ASSERT_GT(rs->staticRunLength(), 20u);
  Random random(17);
  Vec3 start = Camera::main()->transform().position();
  const char* levels[] = {"Level2", "Level1"};
  int level = 0;
  uint64_t redrawn = 0;
  for (int step = 0; step < 64; ++step) {
    SCOPED_TRACE(step);
    std::string event = "a step";
    if (step % 30 == 29) {
      event = std::string("the level becomes ") + levels[level % 2];
      ASSERT_TRUE(NetworkClient::Of(*engine).LoadLevel(levels[level++ % 2]));
      for (int i = 0; i < 20; ++i) {
        Frames(1);
        window.DrawAndPresent();
      }
      ASSERT_TRUE(Camera::main());
      start = Camera::main()->transform().position();
    } else if (step % 11 == 10) {
      event = "the window changes size";
      SDL_SetWindowSize(sdlWindow, step % 2 ? 560 : 640, step % 2 ? 400 : 360);
    } else if (step % 13 == 12) {
      event = step % 2 ? "the targets are lost" : "the device is lost";
      Push(step % 2 ? SDL_RENDER_TARGETS_RESET : SDL_RENDER_DEVICE_RESET);
    }
    SCOPED_TRACE(event);
    window.PumpEvents();
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    Vec3 p = cam->transform().position();
    float far = step % 7 == 6 ? 30.0f : step % 3 == 0 ? 2.0f : 0.4f;
    p.x = std::clamp(p.x + random.Range(-far, far), start.x - 30, start.x + 30);
    p.y = std::clamp(p.y + random.Range(-far, far) * 0.6f, start.y - 12, start.y + 12);
    cam->transform().SetPosition(p);
    if (step % 5 == 0) Frames(1);  // the game moves on (the camera follower too)
    uint64_t draws = window.geometry()->staticDraws();
    Canvas moving = Frame(window);
    ExpectNear(moving, Frame(window, false));
    Canvas still = Frame(window);
    ExpectSame(still, Frame(window, false));
    redrawn += window.geometry()->staticDraws() > draws;
    if (HasFailure()) {
      std::filesystem::path out = std::filesystem::path(BV_BINARY_DIR) / "static_layer_frames";
      std::filesystem::create_directories(out);
      WritePng(out / ("step" + std::to_string(step) + "-moving.png"), moving);
      WritePng(out / ("step" + std::to_string(step) + "-still.png"), still);
      WritePng(out / ("step" + std::to_string(step) + "-fresh.png"), Frame(window, false));
      FAIL() << "frames in " << out;
    }
  }
  EXPECT_GT(redrawn, 12u);
  EXPECT_GT(rs->staticRunLength(), 20u);
}

}  // namespace
}  // namespace bv::test
