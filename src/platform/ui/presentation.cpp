#include "platform/ui/presentation.h"

#include "platform/input/bindings.h"
#include "platform/render/render_system.h"

namespace bv {

void InstallPresentation(Engine& engine) {
  InstallRendering(engine);
  if (!engine.GetSystem<InputRouter>()) engine.AddSystem(std::make_unique<InputRouter>(engine));
}

}  // namespace bv
