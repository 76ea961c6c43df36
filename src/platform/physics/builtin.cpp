/*
 * Behaviours that act through their own object's transform, body and lifetime, plus the function
 * that registers them by type. The walker splits its work: Update reads presses, facing and shots,
 * while FixedUpdate sets the running speed on the body.
 */
#include "platform/physics/builtin.h"

#include "platform/core/dump.h"
#include "platform/physics/physics.h"

namespace bv {

void Spinner::Update() {
  // Scaling by the frame time keeps the rate independent of frame rate: 90 degrees per second over
  // 0.02 s adds 1.8 degrees.
  transform().SetLocalRotation(transform().localRotation() + degreesPerSecond * engine().time().deltaTime);
}

void AutoDestroy::Start() { engine().Destroy(&gameObject(), lifetime); }

void KeepAcrossLoads::Awake() { engine().DontDestroyOnLoad(&gameObject()); }

void DemoWalker::Describe(Fields<DemoWalker>& f) {
  f.Field("speed", &DemoWalker::speed)
      .Field("jumpImpulse", &DemoWalker::jumpImpulse)
      .Field("projectile", &DemoWalker::projectile)
      .Field("groundCheck", &DemoWalker::groundCheck)
      .Field("ground", &DemoWalker::ground);
}

void DemoWalker::Update() {
  Input& in = engine().input();
  Vec3 p = transform().position();
  // Without a groundCheck, grounded keeps its old value, which starts as false.
  if (groundCheck) grounded = static_cast<bool>(Physics2D::Linecast(p.xy(), groundCheck->position().xy(), ground));
  auto* rb = GetComponent<Rigidbody2D>();
  if (rb && grounded && in.GetButtonDown("Jump")) {
    rb->AddForce({0, jumpImpulse}, ForceMode::Impulse);
    ++jumps;
  }
  float h = in.GetAxis("Horizontal");
  if (h != 0) transform().SetLocalScale({h > 0 ? 1.0f : -1.0f, 1, 1});
  if (in.GetButtonDown("F1") && !projectile.empty()) {
    // The sign of the x scale is the facing: at -1 the copy starts 0.6 to the left and flies at
    // -12.
    float dir = transform().localScale().x;
    if (GameObject* b = engine().Instantiate(projectile, p + Vec3{0.6f * dir, 0.2f, 0}))
      if (auto* brb = b->GetComponent<Rigidbody2D>()) brb->SetVelocity({12 * dir, 0});
    ++shots;
  }
}

void DemoWalker::FixedUpdate() {
  if (auto* rb = GetComponent<Rigidbody2D>()) {
    Vec2 v = rb->velocity();
    // Only x is replaced; keeping y preserves falling and the jump impulse.
    rb->SetVelocity({engine().input().GetAxis("Horizontal") * speed, v.y});
  }
}

void DemoWalker::Dump(DumpWriter& out) const {
  out.Set("grounded", grounded).Set("jumps", jumps).Set("shots", shots);
}

void RegisterBuiltinBehaviours(Registry& r) {
  r.Register<Spinner>();
  r.Register<AutoDestroy>();
  r.Register<KeepAcrossLoads>();
  r.Register<DemoWalker>();
}

}  // namespace bv
