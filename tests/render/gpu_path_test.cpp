// The GPU path against the software canvas: the same game frames (a Level1 match with five fighters,
// the menus) drawn both ways must agree within a tolerance. SDL's software renderer under the
// offscreen driver stands in for a GPU. On a failure the two frames and their difference are written
// as PNG files next to the test binary.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "../support/game_fixture.h"
#include "match/quick_start.h"
#include "platform/net/client.h"
#include "platform/render/png.h"
#include "platform/render/render_system.h"
#include "platform/sdl/sdl_text.h"
#include "platform/sdl/sdl_window.h"
#include "player/player_controller.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace bv::test {
namespace {

struct DiffStats {
  double mean = 0;   // mean of the largest channel difference per pixel, 0..255
  double share = 0;  // share of pixels differing by more than kFar
  int largest = 0;
  double worstTile = 0;  // the largest mean over a tile of kTile x kTile pixels: a shape gone or moved
  static constexpr int kFar = 48;
  static constexpr int kTile = 16;
};

DiffStats Compare(const Canvas& a, const Canvas& b, Canvas* diff) {
  DiffStats s;
  if (a.width() != b.width() || a.height() != b.height()) {
    s.mean = s.share = 1e9;
    return s;
  }
  if (diff) diff->Resize(a.width(), a.height());
  size_t n = static_cast<size_t>(a.width()) * a.height(), far = 0;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t p = a.pixels()[i], q = b.pixels()[i];
    int d = 0;
    for (int sh = 0; sh < 24; sh += 8)
      d = std::max(d, std::abs(static_cast<int>(p >> sh & 255) - static_cast<int>(q >> sh & 255)));
    sum += d;
    far += d > DiffStats::kFar;
    s.largest = std::max(s.largest, d);
    if (diff) {
      uint32_t v = static_cast<uint32_t>(std::min(255, d * 4));
      diff->pixels()[i] = 0xff000000u | v | v << 8 | v << 16;
    }
  }
  for (int ty = 0; ty + DiffStats::kTile <= a.height(); ty += DiffStats::kTile)
    for (int tx = 0; tx + DiffStats::kTile <= a.width(); tx += DiffStats::kTile) {
      double t = 0;
      for (int y = ty; y < ty + DiffStats::kTile; ++y)
        for (int x = tx; x < tx + DiffStats::kTile; ++x) {
          uint32_t p = a.pixels()[y * a.width() + x], q = b.pixels()[y * a.width() + x];
          int d = 0;
          for (int sh = 0; sh < 24; sh += 8)
            d = std::max(d, std::abs(static_cast<int>(p >> sh & 255) - static_cast<int>(q >> sh & 255)));
          t += d;
        }
      s.worstTile = std::max(s.worstTile, t / (DiffStats::kTile * DiffStats::kTile));
    }
  s.mean = sum / static_cast<double>(n);
  s.share = static_cast<double>(far) / static_cast<double>(n);
  return s;
}

// SDL's software renderer puts vertices on whole pixels, which a GPU does not; drawn at four times
// the size and averaged down it places them to a quarter of a pixel.
bool DrawSupersampled(const std::function<void(DrawTarget&)>& draw, int w, int h, Canvas& out) {
  constexpr int k = 4;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w * k, h * k, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  bool ok = r != nullptr;
  if (ok) {
    SDL_RenderSetScale(r, k, k);
    SdlGeometryTarget target(r);
    ok = target.Begin() && target.width() == w && target.height() == h;
    if (ok) {
      draw(target);
      target.Submit();
      SDL_RenderFlush(r);
    }
    SDL_DestroyRenderer(r);
  }
  out.Resize(w, h);
  const auto* px = static_cast<const uint32_t*>(surface->pixels);
  int stride = surface->pitch / 4;
  for (int y = 0; ok && y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t sum[3] = {0, 0, 0};
      for (int dy = 0; dy < k; ++dy)
        for (int dx = 0; dx < k; ++dx) {
          uint32_t p = px[(y * k + dy) * stride + x * k + dx];
          sum[0] += p >> 16 & 255, sum[1] += p >> 8 & 255, sum[2] += p & 255;
        }
      uint32_t n = k * k;
      out.pixels()[y * w + x] =
          0xff000000u | (sum[0] + n / 2) / n | ((sum[1] + n / 2) / n) << 8 | ((sum[2] + n / 2) / n) << 16;
    }
  SDL_FreeSurface(surface);
  return ok;
}

class GpuPathTest : public GameTest {
 protected:
  GpuPathTest() : GameTest(7, "gpu_path") {}
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GameTest::SetUp();
    SetTextRasterizer(*engine, CreateSdlText());
  }

  // The current frame through the GPU path, drawn finely (the tessellation) and through the window
  // (the whole path), against the software canvas. Failures leave PNG files named after what.
  void ExpectSameFrame(const std::string& what, SdlWindow& window) {
    SCOPED_TRACE(what);
    // Enough frames for what stands still to settle into the GPU path's kept textures.
    for (int i = 0; i < RenderSystem::kSettleFrames; ++i) window.DrawAndPresent();
    Canvas shown, fine;
    ASSERT_TRUE(window.ReadBack(shown));
    const Canvas& ref = RenderSystem::Of(*engine)->DrawFrame();
    auto frame = [this](DrawTarget& t) { RenderSystem::Of(*engine)->DrawFrame(t); };
    ASSERT_TRUE(DrawSupersampled(frame, ref.width(), ref.height(), fine));
    // Edges differ by their antialiasing; a shape or text missing or misplaced moves these far more.
    // The window's renderer rounds every vertex to a whole pixel, so it gets more room.
    // (Its colours come out a unit low and its filtering blurs text drawn four times as large, hence
    // a mean of one to two.)
    struct Case {
      const char* name;
      const Canvas& gpu;
      double mean, share, tile;
    } cases[] = {{"fine", fine, 2.5, 0.003, 16}, {"window", shown, 3.5, 0.03, 64}};
    for (const Case& c : cases) {
      Canvas diff;
      DiffStats s = Compare(ref, c.gpu, &diff);
      bool ok = s.mean < c.mean && s.share < c.share && s.worstTile < c.tile;
      EXPECT_TRUE(ok) << c.name << ": mean " << s.mean << ", share over " << DiffStats::kFar << ": "
                      << s.share << ", largest " << s.largest << ", worst tile " << s.worstTile;
      if (!ok || std::getenv("BV_KEEP_GPU_FRAMES")) {
        std::filesystem::path out = std::filesystem::path(BV_BINARY_DIR) / "gpu_path_frames";
        std::filesystem::create_directories(out);
        std::string stem = what + "-" + c.name;
        WritePng(out / (what + "-software.png"), ref);
        WritePng(out / (stem + ".png"), c.gpu);
        WritePng(out / (stem + "-diff.png"), diff);
        std::printf("%s: mean %.3f share %.5f largest %d worst tile %.2f, frames in %s\n", stem.c_str(),
                    s.mean, s.share, s.largest, s.worstTile, out.c_str());
      }
    }
  }

  std::unique_ptr<SdlWindow> OpenGpuWindow() {
    auto w = std::make_unique<SdlWindow>(*engine);
    WindowConfig wc;
    wc.vsync = false;
    wc.renderer = RendererChoice::Gpu;
    if (std::string err = w->Open(wc); !err.empty()) {
      ADD_FAILURE() << "no offscreen window: " << err;
      return nullptr;
    }
    EXPECT_TRUE(w->gpu());
    return w;
  }

  void Key(const std::string& key) {
    engine->input().SetKey(key, true);
    Frames(1);
    engine->input().SetKey(key, false);
    Frames(1);
  }
};

// A translucent stroke of overlapping capsules over a gradient, and text: where the capsules meet the
// colour is blended once, as on the canvas.
TEST(GpuPathLayerTest, TranslucentUnionsAndTextMatchTheCanvas) {
  auto mask = std::make_shared<AlphaMask>();
  mask->width = 40;
  mask->height = 12;
  for (int i = 0; i < 40 * 12; ++i) mask->alpha.push_back(static_cast<uint8_t>(i * 37 % 256));
  auto draw = [&](DrawTarget& t) {
    t.VerticalGradient({0.1f, 0.2f, 0.6f, 1}, {0.9f, 0.6f, 0.3f, 1});
    std::vector<Contour> stroke;
    Canvas::Stroke(stroke, {{20, 20}, {150, 40}, {60, 110}, {170, 100}}, 14, true);
    t.Fill(stroke, {1, 1, 1, 0.5f});
    t.Fill(Canvas::RoundedRect(Affine2::Rotate(20), {120, -20}, {180, 20}, 8), {0, 0, 0, 0.4f});
    t.BlendMask(mask, 10, 100, {1, 1, 0, 0.8f});
  };
  Canvas ref(200, 130), fine;
  CanvasTarget ct(ref);
  draw(ct);
  ASSERT_TRUE(DrawSupersampled(draw, 200, 130, fine));
  DiffStats s = Compare(ref, fine, nullptr);
  EXPECT_LT(s.worstTile, 8) << "mean " << s.mean << " largest " << s.largest;
  EXPECT_LT(s.share, 0.003);
  // Inside the joint at (150, 40), white at half over the gradient, not at three quarters.
  Color r = ref.Pixel(146, 40), g = fine.Pixel(146, 40);
  EXPECT_NEAR(g.r, r.r, 0.03f);
  EXPECT_NEAR(g.b, r.b, 0.03f);
}

// Limbs handed over as capsules (rectangles and end discs when opaque) look as their outlines do on the
// canvas: joints shared and not, a zero-length limb, a circle, sizes beyond the discs, translucent
// (unioned through a layer), cut by the target's edges, a bad point.
TEST(GpuPathLayerTest, CapsulesMatchTheirOutlinesOnTheCanvas) {
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    std::vector<CapsuleShape> parts;
    Color c;
  } cases[] = {
      {"stick figure",
       {{{60, 30}, {60, 70}, 5},
        {{60, 30}, {40, 55}, 4},
        {{40, 55}, {35, 80}, 4},
        {{60, 70}, {75, 95}, 4},
        {{75, 95}, {72, 120}, 4},
        {{60, 18}, {}, 9, true}},
       {0.2f, 0.4f, 0.9f, 1}},
      {"thin and thick", {{{20, 20}, {170, 30}, 0.8f}, {{30, 100}, {150, 60}, 31}}, {1, 1, 1, 1}},
      {"zero length and beyond the discs",
       {{{50, 50}, {50, 50}, 6}, {{120, 70}, {160, 90}, 40}},
       {0, 0, 0, 1}},
      {"translucent", {{{20, 20}, {150, 40}, 7}, {{150, 40}, {60, 110}, 7}}, {1, 1, 1, 0.5f}},
      {"off the edges", {{{-10, 10}, {30, -5}, 6}, {{190, 120}, {215, 140}, 8}}, {0.9f, 0.1f, 0.1f, 1}},
      {"a bad point", {{{40, 40}, {nan, 60}, 6}, {{100, 40}, {140, 60}, 6}}, {0, 1, 0, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto draw = [&](DrawTarget& t) {
      t.VerticalGradient({0.1f, 0.2f, 0.6f, 1}, {0.9f, 0.6f, 0.3f, 1});
      t.FillCapsules(k.parts, k.c);
    };
    Canvas ref(200, 130), fine;
    CanvasTarget ct(ref);
    draw(ct);
    ASSERT_TRUE(DrawSupersampled(draw, 200, 130, fine));
    DiffStats s = Compare(ref, fine, nullptr);
    EXPECT_LT(s.worstTile, 8) << "mean " << s.mean << " largest " << s.largest;
    EXPECT_LT(s.share, 0.003);
    EXPECT_LT(s.mean, 1.5);
  }
}

// Ellipses and rounded rectangles handed over as such (disc quads mapped through any map; opaque
// rounded ones an octagon under their corners' discs) look as their outlines do on the canvas.
TEST(GpuPathLayerTest, EllipsesAndRoundedRectsMatchTheirOutlinesOnTheCanvas) {
  const float nan = std::nanf("");
  Affine2 at = Affine2::Translate({100, 65});
  Affine2 turned = at * Affine2::Rotate(30);
  Affine2 squashed = at * Affine2::Rotate(-50) * Affine2::Scale({1.6f, 0.5f});
  Affine2 flipped = at * Affine2::Scale({-1, 1}) * Affine2::Rotate(70);
  // SDL's software renderer samples a turned texture half a texel off (a GPU does not: under GL
  // every case stays within 8), which moves a turned disc's edge by up to half a pixel.
  constexpr double kTurned = 20;
  struct Case {
    const char* name;
    std::function<void(DrawTarget&)> shape;
    double tile = 8;
  } cases[] = {
      {"ellipse turned",
       [&](DrawTarget& t) {
         t.FillEllipse(turned, 20, 9, {1, 1, 1, 1});
       },
       kTurned},
      {"ellipse squashed, translucent",
       [&](DrawTarget& t) {
         t.FillEllipse(squashed, 15, 15, {1, 0.8f, 0, 0.6f});
       },
       kTurned},
      {"ellipse flipped",
       [&](DrawTarget& t) {
         t.FillEllipse(flipped, 25, 8, {0.2f, 0.9f, 0.2f, 1});
       },
       kTurned},
      {"ellipse edge-on",
       [&](DrawTarget& t) {
         t.FillEllipse(at, 0.6f, 20, {1, 1, 1, 1});
       }},
      {"ellipse too big",
       [&](DrawTarget& t) {
         t.FillEllipse(turned, 60, 40, {0, 0, 0, 1});
       }},
      {"ellipse with a bad map",
       [&](DrawTarget& t) {
         t.FillEllipse(Affine2{nan, 0, 0, 1, 50, 50}, 10, 10, {1, 1, 1, 1});
       }},
      {"ellipse off the edge",
       [&](DrawTarget& t) {
         t.FillEllipse(Affine2::Translate({-5, 120}), 12, 12, {1, 1, 1, 1});
       }},
      {"rounded",
       [&](DrawTarget& t) {
         t.FillRoundedRect(at, {-40, -20}, {40, 20}, 12, {1, 1, 1, 1});
       }},
      {"rounded turned",
       [&](DrawTarget& t) {
         t.FillRoundedRect(turned, {-40, -20}, {40, 20}, 12, {1, 1, 1, 1});
       },
       kTurned},
      {"rounded squashed, and a stadium flipped",
       [&](DrawTarget& t) {
         t.FillRoundedRect(squashed, {-30, -30}, {30, 10}, 8, {0.1f, 0.1f, 0.1f, 1});
         t.FillRoundedRect(flipped, {-50, -10}, {20, 30}, 40, {0.9f, 0.2f, 0.2f, 1});
       },
       kTurned},
      {"rounded translucent",
       [&](DrawTarget& t) {
         t.FillRoundedRect(turned, {-40, -20}, {40, 20}, 12, {1, 1, 1, 0.5f});
       }},
      {"rounded, tiny corners",
       [&](DrawTarget& t) {
         t.FillRoundedRect(at, {-40, -20}, {40, 20}, 0.3f, {1, 1, 1, 1});
       }},
      {"rounded, corners beyond the discs",
       [&](DrawTarget& t) {
         t.FillRoundedRect(at, {-90, -60}, {90, 60}, 50, {1, 1, 1, 1});
       }},
      {"rounded, a bad map",
       [&](DrawTarget& t) {
         t.FillRoundedRect(Affine2{nan, 0, 0, 1, 0, 0}, {0, 0}, {40, 20}, 5, {1, 1, 1, 1});
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto draw = [&](DrawTarget& t) {
      t.VerticalGradient({0.1f, 0.2f, 0.6f, 1}, {0.9f, 0.6f, 0.3f, 1});
      k.shape(t);
    };
    Canvas ref(200, 130), fine;
    CanvasTarget ct(ref);
    draw(ct);
    ASSERT_TRUE(DrawSupersampled(draw, 200, 130, fine));
    DiffStats s = Compare(ref, fine, nullptr);
    EXPECT_LT(s.worstTile, k.tile) << "mean " << s.mean << " largest " << s.largest;
    EXPECT_LT(s.share, 0.005);
    EXPECT_LT(s.mean, 1.5);
  }
}

// More text than the atlas holds in one frame: what is queued is sent before the atlas starts again,
// so every mask still shows (on whole pixels at their own size the two paths agree exactly).
TEST(GpuPathLayerTest, TextBeyondTheAtlasStillDrawsEveryMask) {
  std::vector<std::shared_ptr<const AlphaMask>> masks;
  for (int k = 0; k < 250; ++k) {
    auto m = std::make_shared<AlphaMask>();
    m->width = 300;
    m->height = 150;
    m->alpha.assign(300 * 150, static_cast<uint8_t>(k));
    for (int i = 0; i < 300 * 150; i += 7) m->alpha[i] = static_cast<uint8_t>(255 - k);
    masks.push_back(m);
  }
  auto draw = [&](DrawTarget& t) {
    t.Clear({0.2f, 0.3f, 0.4f, 1});
    for (size_t k = 0; k < masks.size(); ++k)
      t.BlendMask(masks[k], static_cast<int>(k * 13 % 300), static_cast<int>(k * 29 % 250),
                  {1, 0.5f, 0, 0.3f});
  };
  Canvas ref(600, 400);
  CanvasTarget ct(ref);
  draw(ct);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 600, 400, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_TRUE(surface);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  ASSERT_TRUE(r);
  {
    SdlGeometryTarget target(r);
    ASSERT_TRUE(target.Begin());
    draw(target);
    target.Submit();
    SDL_RenderFlush(r);
  }
  SDL_DestroyRenderer(r);
  Canvas gpu(600, 400);
  std::memcpy(gpu.pixels(), surface->pixels, 600 * 400 * 4);
  SDL_FreeSurface(surface);
  DiffStats s = Compare(ref, gpu, nullptr);
  EXPECT_LE(s.largest, 8) << "mean " << s.mean;
  EXPECT_LT(s.mean, 2);
}

TEST_F(GpuPathTest, Level1WithFiveFightersMatchesTheSoftwareCanvas) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan::ScopedDisabler driverAllocations;
#endif
  auto window = OpenGpuWindow();
  ASSERT_TRUE(window);
  ASSERT_EQ(StartQuickMatch(*engine, {"Level1", "gpu", "ann", "", true}), "");
  for (int f = 0; f < 600 && !PlayerController::LocalPlayerInstance(); ++f) Frames(1);
  GameObject* me = PlayerController::LocalPlayerInstance();
  ASSERT_TRUE(me);
  Vec3 at = me->transform().position();
  for (int i = 1; i < 5; ++i)
    NetworkClient::Of(*engine).Instantiate("stickman", at + Vec3{i * 1.5f - 3, 0.5f, 0});
  for (int i = 0; i < 12; ++i) engine->Instantiate("bp5", at + Vec3{i * 0.9f - 5, 2.5f + (i % 3) * 0.4f, 0});
  Seconds(1.5f);
  EXPECT_EQ(engine->FindObjectsOfType<PlayerController>().size(), 5u);
  ExpectSameFrame("level1", *window);
  EXPECT_GT(RenderSystem::Of(*engine)->staticRunLength(), 20u);
  EXPECT_GT(window->geometry()->staticDraws(), 0u);
  // The pause menu over the match.
  Key("Escape");
  ExpectSameFrame("level1-menu", *window);
}

TEST_F(GpuPathTest, MenusMatchTheSoftwareCanvas) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan::ScopedDisabler driverAllocations;
#endif
  auto window = OpenGpuWindow();
  ASSERT_TRUE(window);
  for (const char* scene : {"Splash", "Levels", "Home1"}) {
    ASSERT_TRUE(engine->LoadSceneNow(scene)) << scene;
    Seconds(1);
    ExpectSameFrame(scene, *window);
  }
}

}  // namespace
}  // namespace bv::test
