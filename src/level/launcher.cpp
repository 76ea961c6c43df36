/*
 * Start launches the repeating routine in offline mode, and the routine calls the drop method
 * between its waits. With intnya 4 the drops come at 4, 19 and 34 seconds.
 */
#include "level/launcher.h"

#include "platform/net/client.h"

namespace bv {

void luncurkan::Describe(Fields<luncurkan>& f) {
  f.Field("destroydia", &luncurkan::destroydia)
      .Field("dimana", &luncurkan::dimana)
      .Field("intnya", &luncurkan::intnya)
      .Method("luncurnya", &luncurkan::luncurnya);
}

void luncurkan::Start() {
  if (NetworkClient::Of(engine()).offlineMode()) StartRoutine(Repeat(), "luncurnya");
}

Routine luncurkan::Repeat() {
  co_await WaitForSeconds{intnya};
  for (;;) {
    luncurnya();
    co_await WaitForSeconds{kPeriod};
  }
}

void luncurkan::luncurnya() {
  // Without a template this drop is skipped, but the routine keeps running.
  if (destroydia.empty()) return;
  Vec3 at = dimana ? dimana->position() : transform().position();
  engine().Instantiate(destroydia, at, 0);
}

}  // namespace bv
