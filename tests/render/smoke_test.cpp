// The whole path a player sees, through SDL's offscreen video driver: scene -> canvas -> window
// -> read back and PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../ui/ui_fixture.h"
#include "platform/sdl/sdl_window.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace bv::test {
namespace {

using nlohmann::json;

class SmokeTest : public UITest {};

bool Near(Color c, float r, float g, float b) {
  return std::fabs(c.r - r) < 0.08f && std::fabs(c.g - g) < 0.08f && std::fabs(c.b - b) < 0.08f;
}

TEST_F(SmokeTest, OffscreenScreenshotShowsShapesWhereTheyBelong) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Scene({{{"name", "Cam"},
          {"components",
           {{{"type", "Camera"},
             {"orthographicSize", 5},
             {"backgroundColor", "#202020"},
             {"backgroundBottom", "#202020"}}}}},
         {{"name", "Red"},
          {"position", {-4, 0}},
          {"components", {{{"type", "SpriteRenderer"}, {"color", "#ff0000"}, {"size", {2, 2}}}}}},
         {{"name", "Blue"},
          {"position", {4, 2}},
          {"components",
           {{{"type", "SpriteRenderer"}, {"shape", "circle"}, {"color", "#0000ff"}, {"size", {2, 2}}}}}},
         {{"name", "Fighter"},
          {"position", {0, -2}},
          {"components", {{{"type", "BodyRenderer"}, {"color", "#ffff00"}}}}},
         CanvasObject(
             {UiObject("Badge", {0, 1}, {60, -60}, {80, 80}, {{{"type", "Image"}, {"color", "#00ff00"}}})})});
#if defined(__SANITIZE_ADDRESS__)
  // The GL drivers SDL loads keep allocations after they are unloaded; those leaks are not ours.
  __lsan::ScopedDisabler driverAllocations;
#endif
  SdlWindow window(*engine);
  WindowConfig wc;
  wc.vsync = false;
  std::string err = window.Open(wc);
  if (!err.empty()) GTEST_SKIP() << "no offscreen video driver: " << err;
  Frames(2);
  window.DrawAndPresent();

  std::filesystem::path file = std::filesystem::temp_directory_path() / "bv_smoke_shot.png";
  std::filesystem::remove(file);
  ASSERT_EQ(window.Screenshot(file), "");
  ASSERT_TRUE(std::filesystem::exists(file));
  std::ifstream in(file, std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), 8);
  EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));

  Canvas shot;
  ASSERT_TRUE(window.ReadBack(shot));
  ASSERT_EQ(shot.width(), 1136);
  ASSERT_EQ(shot.height(), 640);
  EXPECT_TRUE(Near(shot.Pixel(312, 320), 1, 0, 0));  // world (-4, 0) at 64 px per unit
  EXPECT_TRUE(Near(shot.Pixel(824, 192), 0, 0, 1));  // world (4, 2)
  EXPECT_TRUE(Near(shot.Pixel(60, 60), 0, 1, 0));    // UI, 60 px from the top left
  EXPECT_TRUE(Near(shot.Pixel(568, 20), 0.125f, 0.125f, 0.125f));
  // The fighter's torso, in its own colour, above the hips.
  bool yellow = false;
  for (int y = 420; y < 470 && !yellow; ++y) yellow = Near(shot.Pixel(568, y), 1, 1, 0);
  EXPECT_TRUE(yellow);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace bv::test
