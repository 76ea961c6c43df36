/*
 * Stores the drawing choice as a text preference and shows it with two markers. Both setters go
 * through Set, which saves at once and then updates the markers from the stored value.
 */
#include "progress/renderer_switch.h"

#include "platform/render/draw_target.h"

namespace bv {

void RendererSwitch::Describe(Fields<RendererSwitch>& f) {
  f.Field("markGpu", &RendererSwitch::markGpu)
      .Field("markSoftware", &RendererSwitch::markSoftware)
      .Method("SetGpu", &RendererSwitch::SetGpu)
      .Method("SetSoftware", &RendererSwitch::SetSoftware);
}

void RendererSwitch::Set(const char* value) {
  engine().prefs().SetString(kRendererKey, value);
  engine().prefs().Save();
  Mark();
}

void RendererSwitch::Mark() {
  // Any value other than "software" counts as the graphics card.
  bool software = engine().prefs().GetString(kRendererKey) == "software";
  // SetActive is called only when the marker's state differs from the wanted one.
  if (markGpu && markGpu->activeSelf() == software) markGpu->SetActive(!software);
  if (markSoftware && markSoftware->activeSelf() != software) markSoftware->SetActive(software);
}

}  // namespace bv
