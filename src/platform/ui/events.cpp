/*
 * Runs one data-bound call: an empty component sends the method to the whole object, a named one
 * to that behaviour, and a missing target or an unanswered call is logged.
 */
#include "platform/ui/events.h"

namespace bv {

void UICall::Invoke(Engine& e) const {
  GameObject* go = target.get();
  if (!go) {
    e.log().Write(LogLevel::Warning, "ui: the target of '" + method + "' is gone");
    return;
  }
  bool done = false;
  if (component.empty()) {
    done = e.SendMessage(*go, method);
  } else if (Behaviour* b = go->GetComponentByName(component)) {
    done = e.CallMethod(*b, method);
  }
  if (!done)
    e.log().Write(LogLevel::Warning, "ui: '" + go->Path() + "' has no operation '" +
                                         (component.empty() ? "" : component + ".") + method + "'");
}

}  // namespace bv
