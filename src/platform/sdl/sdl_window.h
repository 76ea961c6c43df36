// The game window on SDL2: opens a resizable landscape window designed for 1136 x 640, turns SDL
// events into Input (keys, mouse, fingers, typed text, a game controller), shows each drawn frame
// with vsync and writes screenshots (F12). Works under SDL's offscreen video driver.
// Frames are drawn one of two ways: the GPU path sends them as triangles to an SDL_Renderer
// (SdlGeometryTarget); the software path draws the canvas and uploads it as a texture (or, with no
// display, writes it to the window surface).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/input/focus_keys.h"
#include "platform/render/canvas.h"
#include "platform/sdl/sdl_geometry.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct _SDL_GameController;

namespace bv {

// How a window draws: Auto is the GPU path where a display exists (the offscreen and dummy drivers
// have none, so they draw in software unless the GPU path is asked for: then SDL's software
// renderer stands in for a GPU).
enum class RendererChoice { Auto, Gpu, Software };
// "gpu", "software" or "auto"; false for anything else.
bool ParseRendererChoice(const std::string& text, RendererChoice& out);

struct WindowConfig {
  std::string title = "Brawlvane";
  int width = 1136;
  int height = 640;
  bool vsync = true;
  bool fullScreen = false;
  RendererChoice renderer = RendererChoice::Auto;
  std::filesystem::path screenshotDir;  // where F12 writes; empty: the current folder
};

class SdlWindow {
 public:
  explicit SdlWindow(Engine& engine);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Returns an error text, or "" when the window is open.
  std::string Open(const WindowConfig& cfg);
  bool open() const { return window_ != nullptr; }
  // Whether frames go the GPU path; its target (null on the software path).
  bool gpu() const { return geometry_ != nullptr; }
  SdlGeometryTarget* geometry() { return geometry_.get(); }
  SDL_Renderer* renderer() const { return renderer_; }

  // Handles pending events; returns false once the player closed the window.
  bool PumpEvents();
  // Draws the engine's frame, shows it and applies a requested full-screen change.
  void DrawAndPresent();
  // Writes the frame as shown in the window (read back from the renderer); "" on success.
  std::string Screenshot(const std::filesystem::path& path);
  // Reads back the frame as shown.
  bool ReadBack(Canvas& out);

 private:
  void SyncSize();
  void OutputSize(int& w, int& h) const;
  void PresentToSurface(const Canvas& c);
  void PresentWithRenderer(const Canvas& c);
  bool ReadRenderer(Canvas& out);
  void WriteScreenshot(const Canvas& c);
  void ApplyFullScreen();
  Vec2 ToScreen(int x, int y) const;
  Engine& engine_;
  WindowConfig cfg_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  _SDL_GameController* pad_ = nullptr;
  std::unique_ptr<FocusKeys> focusKeys_;
  std::unique_ptr<SdlGeometryTarget> geometry_;
  int texW_ = 0, texH_ = 0;
  bool fullScreen_ = false;
  bool surfaceOnly_ = false;  // no renderer: frames are written to the window surface
  bool softwareRenderer_ = false;
  bool argbTexture_ = false;  // the texture holds 0xAARRGGBB words rather than canvas bytes
  bool screenshotPending_ = false;
  bool sdlStarted_ = false;
};

}  // namespace bv
