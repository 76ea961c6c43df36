// The screen the game is shown on: size in pixels and full-screen mode. The window backend keeps
// it current; headless runs keep the designed size.
#pragma once

namespace bv {

struct ScreenState {
  static constexpr int kDesignWidth = 1136;
  static constexpr int kDesignHeight = 640;
  int width = kDesignWidth;
  int height = kDesignHeight;
  bool fullScreen = false;
  // A phone's status bar over the game; a desktop window has none and ignores it.
  bool systemBarsShown = false;
};

// Reads and writes the state of the current engine.
class Screen {
 public:
  static int width();
  static int height();
  static bool fullScreen();
  // A window backend applies the change at its next frame.
  static void SetFullScreen(bool on);
  static bool systemBarsShown();
  static void ShowSystemBars(bool on);
  // For backends and tests.
  static void SetSize(int width, int height);
};

}  // namespace bv
