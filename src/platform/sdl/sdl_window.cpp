/*
 * Runs the SDL window: it feeds window, keyboard, pointer, touch and gamepad events to the
 * engine's input and puts the engine's frames on the screen. Open chooses one of three routes for
 * frames, and the drawing and read-back code branches on what it left set: geometry_ for triangles
 * sent to a renderer, surfaceOnly_ for a canvas copied to the window surface, otherwise a canvas
 * uploaded to texture_. Open must succeed before events are pumped or frames drawn. Positions
 * handed to the engine are in output pixels with y going up, while SDL's go down.
 */
#include "platform/sdl/sdl_window.h"

#include <SDL.h>

#include <chrono>
#include <ctime>
#include <string_view>

#include "platform/input/bindings.h"
#include "platform/input/pointers.h"
#include "platform/render/blend.h"
#include "platform/render/png.h"
#include "platform/render/render_system.h"
#include "platform/render/screen.h"

namespace bv {

// Key events pass through focusKeys_, which reports to the engine's input by this callback. The
// callback holds this, so the window object must stay at its address.
SdlWindow::SdlWindow(Engine& engine)
    : engine_(engine), focusKeys_(std::make_unique<FocusKeys>([this](const std::string& key, bool down) {
        engine_.input().SetKey(key, down);
      })) {}

// An empty text counts as "auto". The match is exact, so "GPU" returns false, and out then keeps
// its old value.
bool ParseRendererChoice(const std::string& text, RendererChoice& out) {
  if (text == "gpu")
    out = RendererChoice::Gpu;
  else if (text == "software")
    out = RendererChoice::Software;
  else if (text == "auto" || text.empty())
    out = RendererChoice::Auto;
  else
    return false;
  return true;
}

SdlWindow::~SdlWindow() {
  // The draw target's textures belong to the renderer, so it must go before the renderer does; the
  // renderer in turn goes before its window.
  geometry_.reset();
  if (pad_) SDL_GameControllerClose(pad_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

namespace {

// GLES2 first, as on a phone: its geometry vertex is 20 bytes where desktop GL's is 32, and SDL
// converts every index of the frame into one. A driver named in SDL_RENDER_DRIVER goes first.
SDL_Renderer* CreateGpuRenderer(SDL_Window* window, Uint32 flags) {
  // With the hint set the loop is skipped, and index -1 below lets SDL follow the hint. If the
  // opengles2 renderer cannot be created, the same call picks another driver.
  if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
    for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n; ++i) {
      SDL_RendererInfo info;
      if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string_view(info.name) == "opengles2")
        if (SDL_Renderer* r = SDL_CreateRenderer(window, i, flags)) return r;
    }
  }
  return SDL_CreateRenderer(window, -1, flags);
}

}  // namespace

// Returns an empty string on success, otherwise the reason. An early return leaves what was
// already made in the members, and the destructor frees it.
std::string SdlWindow::Open(const WindowConfig& cfg) {
  cfg_ = cfg;
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // fingers arrive as fingers only
  // Likewise the mouse makes no touch events, so one press does not arrive as both pointer and
  // finger.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Gamepad support is optional: when the joint start fails, video alone is tried, and only its
  // failure is an error.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("SDL video: ") + SDL_GetError();
  }
  sdlStarted_ = true;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  window_ = SDL_CreateWindow(cfg.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, cfg.width,
                             cfg.height, flags);
  if (!window_) return std::string("SDL window: ") + SDL_GetError();
  SDL_SetWindowMinimumSize(window_, 480, 270);
  // Without a display there is no GPU either: GL (for a renderer or the window surface) would only be
  // emulated on the CPU, so frames go straight to a plain window surface.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  // These two SDL video drivers show nothing on a screen.
  bool noDisplay = driver == "offscreen" || driver == "dummy";
  // Auto takes the GPU path on a real display and the surface path on "dummy". An explicit Gpu on
  // "dummy" still uses the geometry path, but over SDL's software renderer. Software on a real
  // display draws into a canvas on the CPU, though SDL may still present it with an accelerated
  // renderer.
  bool gpu = cfg.renderer == RendererChoice::Gpu || (cfg.renderer == RendererChoice::Auto && !noDisplay);
  if (gpu) {
    // Geometry calls are queued and sent together at the present.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    Uint32 rflags = SDL_RENDERER_ACCELERATED | (cfg.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (noDisplay) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = noDisplay ? nullptr : CreateGpuRenderer(window_, rflags);
    // The geometry path also runs on SDL's software renderer, so a missing GPU driver is not yet
    // an error.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return std::string("SDL renderer: ") + SDL_GetError();
    geometry_ = std::make_unique<SdlGeometryTarget>(renderer_);
    // Begin serves as a test here: it fails when there is no atlas texture, and Open then reports
    // that instead of leaving frames undrawn.
    if (!geometry_->Begin()) return "SDL renderer: no texture for the GPU path";
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0)
      engine_.log().Write(LogLevel::Info,
                          std::string("render: GPU path on SDL's ") + info.name + " renderer");
  } else if (noDisplay) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Fetched here only to find out early whether the window can have a surface; PresentToSurface
    // asks for it again each frame.
    if (!SDL_GetWindowSurface(window_)) return std::string("SDL window surface: ") + SDL_GetError();
    surfaceOnly_ = true;
  } else {
    Uint32 rflags = SDL_RENDERER_ACCELERATED | (cfg.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer_ = SDL_CreateRenderer(window_, -1, rflags);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return std::string("SDL renderer: ") + SDL_GetError();
    SDL_RendererInfo info;
    // What was really created counts, not what was asked for: this flag later picks the texture's
    // pixel layout and lets the clear be skipped.
    softwareRenderer_ =
        SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }
  // SDL_TEXTINPUT events arrive only while text input is on.
  SDL_StartTextInput();
  // Gives Screen its size before the first frame; later changes come through the size event or
  // ApplyFullScreen.
  SyncSize();
  if (cfg.fullScreen) {
    EngineScope scope(engine_);
    // This records the wish; ApplyFullScreen switches the window at the next draw.
    Screen::SetFullScreen(true);
  }
  return {};
}

// Gives pixels, not window units; with a high-DPI display the two differ. The surface path has no
// renderer to ask.
void SdlWindow::OutputSize(int& w, int& h) const {
  if (renderer_)
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  else
    SDL_GetWindowSizeInPixels(window_, &w, &h);
}

void SdlWindow::SyncSize() {
  int w = 0, h = 0;
  OutputSize(w, h);
  EngineScope scope(engine_);
  Screen::SetSize(w, h);
}

// Scales window units to output pixels and flips y. In an 800x450 window with 1600x900 output,
// (100, 50) scales by 2 to (200, 100) and becomes (200, 800). The max keeps a zero window size
// from dividing by zero.
Vec2 SdlWindow::ToScreen(int x, int y) const {
  int ww = 1, wh = 1, pw = 1, ph = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  OutputSize(pw, ph);
  float sx = static_cast<float>(pw) / std::max(1, ww), sy = static_cast<float>(ph) / std::max(1, wh);
  return {x * sx, ph - y * sy};
}

namespace {
// Names the buttons with a fixed action. X, Start and the D-pad give an empty name here because
// PumpEvents handles them itself; it passes over a name that stays empty.
std::string PadButtonName(int b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return "Jump";
    case SDL_CONTROLLER_BUTTON_B:
      return "Blink";
    case SDL_CONTROLLER_BUTTON_Y:
      return "Charge";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return "PagePrev";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return "PageNext";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return "RopeForward";
    default:
      return {};
  }
}
}  // namespace

// Empties SDL's queue and returns false if a quit was in it. The events after the quit are still
// handled.
bool SdlWindow::PumpEvents() {
  EngineScope scope(engine_);
  Input& in = engine_.input();
  InputLayer& layer = InputLayer::Of(engine_);
  bool alive = true;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT:
        alive = false;
        break;
      case SDL_RENDER_TARGETS_RESET:
        // Target textures lost what they held (a Direct3D device reset, a mode switch).
        if (geometry_) geometry_->TargetsLost();
        break;
      case SDL_RENDER_DEVICE_RESET:
        // Every texture is lost: the GPU path starts again, the canvas's texture is made anew.
        if (geometry_) geometry_ = std::make_unique<SdlGeometryTarget>(renderer_);
        if (texture_) SDL_DestroyTexture(texture_);
        // Null makes PresentWithRenderer create the texture at the next present; until then
        // ReadBack has nothing to read on that route.
        texture_ = nullptr;
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SyncSize();
        // Key releases made while another window has the focus do not arrive here, so focusKeys_
        // is told of both the loss and the return.
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focusKeys_->FocusLost();
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
          focusKeys_->FocusGained([](const std::string& key) {
            // Tells whether a key is physically down now: its name leads to a keycode, then to the
            // scancode that indexes SDL's state array. Unknown names and codes beyond the array
            // count as up.
            SDL_Scancode sc = SDL_GetScancodeFromKey(SDL_GetKeyFromName(key.c_str()));
            int n = 0;
            const Uint8* state = SDL_GetKeyboardState(&n);
            return sc != SDL_SCANCODE_UNKNOWN && sc < n && state[sc] != 0;
          });
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // A repeat brings no new key state, so it goes no further. Backspace is the exception: its
        // repeats are passed on as typed text.
        if (ev.key.repeat) {
          if (ev.key.keysym.sym == SDLK_BACKSPACE) in.SetTyped("\b");
          break;
        }
        bool down = ev.type == SDL_KEYDOWN;
        SDL_Keycode k = ev.key.keysym.sym;
        // Only noted here; DrawAndPresent writes the picture once a frame has been drawn.
        if (down && k == SDLK_F12) screenshotPending_ = true;
        // F11 or Alt+Enter toggles the wish that ApplyFullScreen carries out. The key still goes
        // on to focusKeys_ below.
        if (down && (k == SDLK_F11 || (k == SDLK_RETURN && (ev.key.keysym.mod & KMOD_ALT))))
          Screen::SetFullScreen(!Screen::fullScreen());
        layer.lastDevice = InputDevice::Keyboard;
        if (down)
          focusKeys_->KeyDown(SDL_GetKeyName(k));
        else
          focusKeys_->KeyUp(SDL_GetKeyName(k));
        break;
      }
      case SDL_TEXTINPUT:
        in.SetTyped(ev.text.text);
        break;
      case SDL_MOUSEMOTION:
        // A move passes the current raw pointer state along, so it does not end a press; the left
        // button's events set that state.
        in.SetPointer(ToScreen(ev.motion.x, ev.motion.y), in.RawPointer());
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (ev.button.button == SDL_BUTTON_LEFT)
          in.SetPointer(ToScreen(ev.button.x, ev.button.y), ev.type == SDL_MOUSEBUTTONDOWN);
        // The right button is not a pointer press but a key with the name "MouseRight".
        if (ev.button.button == SDL_BUTTON_RIGHT) in.SetKey("MouseRight", ev.type == SDL_MOUSEBUTTONDOWN);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        int pw = 1, ph = 1;
        OutputSize(pw, ph);
        // Finger positions run from 0 to 1 across the window with y down. On 1600x900 output,
        // (0.25, 0.25) becomes (400, 675).
        Vec2 p{ev.tfinger.x * pw, (1 - ev.tfinger.y) * ph};
        Touches::Of(engine_).Set(engine_, static_cast<int64_t>(ev.tfinger.fingerId), p,
                                 ev.type != SDL_FINGERUP);
        layer.lastDevice = InputDevice::Touch;
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        // One pad is used at a time; others that arrive while it is open are ignored. Here which
        // is a device index, while in the removal event it is an instance id.
        if (!pad_) pad_ = SDL_GameControllerOpen(ev.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (pad_ && SDL_GameControllerFromInstanceID(ev.cdevice.which) == pad_) {
          SDL_GameControllerClose(pad_);
          pad_ = nullptr;
          // No release events follow an unplugged pad, so its buttons and axes are let go here.
          layer.padHeld.clear();
          layer.padAxes.clear();
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
        int b = ev.cbutton.button;
        layer.lastDevice = InputDevice::Gamepad;
        std::string name = PadButtonName(b);
        // X is slot 1 of the shown skill page, ten keys to a page: page 1 gives F1, page 2 gives
        // F11.
        if (b == SDL_CONTROLLER_BUTTON_X) name = "F" + std::to_string(10 * (layer.skillPage - 1) + 1);
        if (b == SDL_CONTROLLER_BUTTON_START) in.SetKey("Escape", down);
        if (b == SDL_CONTROLLER_BUTTON_DPAD_LEFT || b == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) {
          float v = b == SDL_CONTROLLER_BUTTON_DPAD_LEFT ? -1.0f : 1.0f;
          // The D-pad and the left stick write the same entries, so the last event decides the
          // axis.
          layer.padAxes["Horizontal"] = down ? v : 0.0f;
        }
        if (b == SDL_CONTROLLER_BUTTON_DPAD_UP || b == SDL_CONTROLLER_BUTTON_DPAD_DOWN) {
          float v = b == SDL_CONTROLLER_BUTTON_DPAD_UP ? 1.0f : -1.0f;
          layer.padAxes["Vertical"] = down ? v : 0.0f;
        }
        if (!name.empty()) {
          if (down) {
            // padHeld follows the button, while the second set keeps the press even when the
            // release comes in the same batch, so a quick tap is not lost.
            layer.padHeld.insert(name);
            layer.pressedSinceLastFrame.insert(name);
          } else {
            layer.padHeld.erase(name);
          }
        }
        break;
      }
      case SDL_CONTROLLERAXISMOTION:
        if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
          float v = ev.caxis.value / 32767.0f;
          // Dead zone of a quarter: 8000 is 0.244 and gives 0, while 16384 gives about 0.5. The
          // clamp is for -32768, which divides to slightly below -1.
          layer.padAxes["Horizontal"] = std::fabs(v) < 0.25f ? 0.0f : std::clamp(v, -1.0f, 1.0f);
          if (std::fabs(v) >= 0.25f) layer.lastDevice = InputDevice::Gamepad;
        } else if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
          // The stick reports down as positive; "Vertical" is up.
          float v = -ev.caxis.value / 32767.0f;
          layer.padAxes["Vertical"] = std::fabs(v) < 0.25f ? 0.0f : std::clamp(v, -1.0f, 1.0f);
        }
        // The triggers fire skill slots 2 and 3 of the shown page.
        if (ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ||
            ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
          int slot = ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 2 : 3;
          // With the same ten keys to a page, the left trigger on page 2 is F12 and the right one
          // F13.
          std::string name = "F" + std::to_string(10 * (layer.skillPage - 1) + slot);
          // Pressing takes more than 16000 and letting go less than 8000. Between the two the
          // state stays, so a trigger trembling around 16000 makes one press, not many. The count
          // check keeps further motion of a held trigger from adding presses.
          bool down = ev.caxis.value > 16000;
          if (down && !layer.padHeld.count(name)) {
            layer.padHeld.insert(name);
            layer.pressedSinceLastFrame.insert(name);
            layer.lastDevice = InputDevice::Gamepad;
          } else if (!down && ev.caxis.value < 8000) {
            layer.padHeld.erase(name);
          }
        }
        break;
      default:
        break;
    }
  }
  // Runs once per call, after the queue is empty, even when no event came.
  focusKeys_->EndBatch();
  return alive;
}

// Brings the window in line with Screen's wish, and does nothing while they agree, so it can run
// every frame.
void SdlWindow::ApplyFullScreen() {
  bool want = Screen::fullScreen();
  if (want == fullScreen_) return;
  fullScreen_ = want;
  // The desktop kind of full screen covers the display at its present resolution, without a mode
  // switch.
  SDL_SetWindowFullscreen(window_, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // Done at once rather than on the size event, so the frame about to be drawn already has the new
  // size.
  SyncSize();
}

// Draws one frame and shows it by the route Open chose. Without a render system nothing is drawn
// or presented.
void SdlWindow::DrawAndPresent() {
  EngineScope scope(engine_);
  ApplyFullScreen();
  RenderSystem* rs = RenderSystem::Of(engine_);
  if (!rs || (!renderer_ && !surfaceOnly_)) return;
  if (geometry_) {
    // A frame that cannot begin is skipped whole; a pending screenshot waits for the next one.
    if (!geometry_->Begin()) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    rs->DrawFrame(*geometry_);
    geometry_->Submit();
    // Must come before the present, after which the back buffer's content is undefined.
    if (screenshotPending_) {
      screenshotPending_ = false;
      Canvas shot;
      if (ReadRenderer(shot)) WriteScreenshot(shot);
    }
    SDL_RenderPresent(renderer_);
    return;
  }
  const Canvas& c = rs->DrawFrame();
  if (surfaceOnly_) {
    PresentToSurface(c);
  } else {
    PresentWithRenderer(c);
  }
  // The canvas keeps its pixels after the present, so here the order does not matter.
  if (screenshotPending_) {
    screenshotPending_ = false;
    WriteScreenshot(c);
  }
}

// Names the file by local time to the second, in the configured folder, and logs either the path
// or the error.
void SdlWindow::WriteScreenshot(const Canvas& c) {
  std::time_t t = std::time(nullptr);
  char name[64];
  std::strftime(name, sizeof name, "brawlvane-%Y%m%d-%H%M%S.png", std::localtime(&t));
  std::filesystem::path p = cfg_.screenshotDir / name;
  std::string err = WritePng(p, c);
  engine_.log().Write(err.empty() ? LogLevel::Info : LogLevel::Error,
                      err.empty() ? "screenshot: " + p.string() : "screenshot: " + err);
}

void SdlWindow::PresentToSurface(const Canvas& c) {
  // Asked for each frame because a resize makes the former surface invalid.
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (!s || (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)) return;
  // Right after a resize the surface and the canvas may differ in size; only the part they share
  // is copied.
  int w = std::min(s->w, c.width()), h = std::min(s->h, c.height());
  Uint32 f = s->format->format;
  // Both formats hold red, green and blue in the same bits and differ only in whether the top byte
  // is alpha or unused, so one conversion serves both.
  if (f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888) {
    // Goes row by row because the surface's pitch is in bytes and may be more than the width times
    // 4.
    for (int y = 0; y < h; ++y)
      CopyToArgb(
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch),
          c.pixels() + static_cast<size_t>(y) * c.width(), w);
  } else {
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, c.pixels(), c.width() * 4, f, s->pixels, s->pitch);
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  SDL_UpdateWindowSurface(window_);
}

void SdlWindow::PresentWithRenderer(const Canvas& c) {
  // The texture is kept from frame to frame and made again only when the canvas changes size or
  // the last one is gone.
  if (!texture_ || texW_ != c.width() || texH_ != c.height()) {
    if (texture_) SDL_DestroyTexture(texture_);
    // A software target blits a texture of its own layout as a plain copy, so the frame is converted
    // once while it is uploaded; otherwise the texture keeps the canvas layout.
    Uint32 wf = SDL_GetWindowPixelFormat(window_);
    argbTexture_ = softwareRenderer_ && (wf == SDL_PIXELFORMAT_RGB888 || wf == SDL_PIXELFORMAT_ARGB8888);
    Uint32 format = argbTexture_ ? wf : static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32);
    texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, c.width(), c.height());
    // The frame is opaque: copying beats blending it over the old one.
    if (texture_) SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    // Set even when the creation failed; the null texture_ alone makes the next frame try again.
    texW_ = c.width();
    texH_ = c.height();
  }
  if (texture_) {
    void* dst = nullptr;
    int pitch = 0;
    if (argbTexture_ && SDL_LockTexture(texture_, nullptr, &dst, &pitch) == 0) {
      // The locked memory has its own pitch, so each row's start is computed separately for the
      // texture and the canvas.
      for (int y = 0; y < c.height(); ++y)
        CopyToArgb(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst) + static_cast<size_t>(y) * pitch),
                   c.pixels() + static_cast<size_t>(y) * c.width(), c.width());
      SDL_UnlockTexture(texture_);
    } else {
      SDL_UpdateTexture(texture_, nullptr, c.pixels(), c.width() * 4);
    }
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // A software target keeps its pixels and the frame covers all of them: no clear needed.
    if (!softwareRenderer_ || ow != texW_ || oh != texH_) SDL_RenderClear(renderer_);
    // Without rectangles the whole texture is stretched over the whole output, so a canvas of
    // another size still fills the window.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  }
  SDL_RenderPresent(renderer_);
}

// Reads the last frame into out as RGBA, by the route in use. False means that there was nothing
// to read or that SDL failed.
bool SdlWindow::ReadBack(Canvas& out) {
  if (surfaceOnly_) {
    // A plain surface keeps what was last shown.
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s || (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)) return false;
    // Sized to the surface first, so that the row length of width times 4 given below fits the
    // canvas.
    out.Resize(s->w, s->h);
    bool ok = SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGBA32,
                                out.pixels(), s->w * 4) == 0;
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return ok;
  }
  if (geometry_) {
    // The back buffer is undefined after a present, so send the frame again and read that.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // The target still holds the last frame's triangles, so neither Begin nor the render system
    // runs again and the engine's state is not touched.
    geometry_->Submit();
    return ReadRenderer(out);
  }
  // On the texture route there is nothing to read until a first frame has been uploaded.
  if (!renderer_ || !texture_) return false;
  // The back buffer is undefined after a present, so draw the frame again and read that.
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  return ReadRenderer(out);
}

// Reads the renderer's current target, so call it after drawing and before the present. SDL
// carries out queued drawing before it reads.
bool SdlWindow::ReadRenderer(Canvas& out) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  out.Resize(w, h);
  return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels(), w * 4) == 0;
}

// Saves the frame last drawn without drawing a new one from the engine, unlike F12, which waits
// for the next frame. The result is empty on success, otherwise the reason.
std::string SdlWindow::Screenshot(const std::filesystem::path& path) {
  Canvas shot;
  if (!ReadBack(shot)) return std::string("cannot read the frame: ") + SDL_GetError();
  return WritePng(path, shot);
}

}  // namespace bv
