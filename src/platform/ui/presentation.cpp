/*
 * Registers the UI and virtual control types on top of rendering, then adds the UI system, the
 * input router and the overlay that draws the UI.
 */
#include "platform/ui/presentation.h"

#include "platform/input/bindings.h"
#include "platform/input/virtual_controls.h"
#include "platform/render/render_system.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_system.h"

namespace bv {

void InstallPresentation(Engine& engine) {
  InstallRendering(engine);
  Registry& r = engine.registry();
  r.Register<UICanvas>();
  r.Register<RectTransform>();
  r.Register<Image>();
  r.Register<Text>();
  r.Register<Button>();
  r.Register<Slider>();
  r.Register<InputField>();
  r.Register<VirtualButton>();
  r.Register<VirtualJoystick>();
  // A repeated call stops here, so a second UI system or overlay is never added.
  if (engine.GetSystem<UISystem>()) return;
  UISystem& ui = engine.AddSystem(std::make_unique<UISystem>(engine));
  engine.AddSystem(std::make_unique<InputRouter>(engine));
  RenderSystem::Of(engine)->AddOverlay([&ui](DrawTarget& c) { ui.Draw(c); },
                                       [&ui](DrawTarget& c) { ui.DrawWorld(c); });
}

}  // namespace bv
