/*
 * The reveal area raises munculed when the local fighter enters and copies it to the shown object
 * every frame. The platform fires its animator triggers on first entry and last exit, and can
 * lower the flag of the area above it.
 */
#include "level/reveal_area.h"

#include "level/level_flow.h"
#include "platform/anim/animator.h"
#include "platform/core/dump.h"

namespace bv {

void scriptutkmenampakan::Describe(Fields<scriptutkmenampakan>& f) {
  f.Field("munculed", &scriptutkmenampakan::munculed).Field("inilah", &scriptutkmenampakan::inilah);
}

void scriptutkmenampakan::Update() {
  if (inilah) inilah->SetActive(munculed);
}

void scriptutkmenampakan::OnTriggerEnter2D(Collider2D& other) {
  if (IsLocalFighter(other)) munculed = true;
}

void scriptutkmenampakan::Dump(DumpWriter& out) const { out.Set("munculed", munculed); }

void platformpolaeh::Start() {
  Geo = gameObject().GetComponentInParent<scriptutkmenampakan>();
  anima = gameObject().GetComponentInChildren<Animator>();
}

void platformpolaeh::OnTriggerEnter2D(Collider2D& other) {
  if (presence_.Enter(other) && anima) anima->SetTrigger("geraklah");
}

void platformpolaeh::OnTriggerExit2D(Collider2D& other) {
  if (!presence_.Exit(other) || !anima) return;
  anima->SetTrigger("kareglah");
  // Outside the "kareg" state the flag stays raised, so the platform remains shown.
  if (Geo && anima->IsInState("kareg")) Geo->munculed = false;
}

}  // namespace bv
