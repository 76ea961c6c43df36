/*
 * Maps between world units, bottom-left screen pixels and top-left canvas pixels, and eases a
 * camera towards a target. All three mappings share pixelsPerUnit and the camera's position, so
 * they must change together; rotation plays no part in them.
 */
#include "platform/render/camera.h"

#include "platform/render/screen.h"

namespace bv {

void Camera::Describe(Fields<Camera>& f) {
  f.Field("orthographicSize", &Camera::orthographicSize)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("backgroundBottom", &Camera::backgroundBottom)
      .Field("depth", &Camera::depth);
}

// A tagged camera wins at once whatever its depth. Otherwise the lowest depth wins, and among
// equals the first one found.
Camera* Camera::main() {
  Engine& e = Engine::Current();
  Camera* best = nullptr;
  for (Camera* c : e.FindObjectsOfType<Camera>()) {
    if (!c->enabled()) continue;
    if (c->gameObject().CompareTag("MainCamera")) return c;
    if (!best || c->depth < best->depth) best = c;
  }
  return best;
}

int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }

// The floor on the size avoids dividing by zero. A 720 pixel high screen at size 5 gives 72 pixels
// per unit.
float Camera::pixelsPerUnit() const { return pixelHeight() / (2.0f * std::max(1e-3f, orthographicSize)); }

Vec3 Camera::WorldToScreenPoint(Vec3 w) const {
  Vec3 c = transform().position();
  float ppu = pixelsPerUnit();
  return {(w.x - c.x) * ppu + pixelWidth() * 0.5f, (w.y - c.y) * ppu + pixelHeight() * 0.5f, w.z - c.z};
}

// Undoes WorldToScreenPoint, so s.z must be the distance from the camera in z, not a world z.
Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
  Vec3 c = transform().position();
  float ppu = pixelsPerUnit();
  return {(s.x - pixelWidth() * 0.5f) / ppu + c.x, (s.y - pixelHeight() * 0.5f) / ppu + c.y, s.z + c.z};
}

// With the camera at the origin, 1280 by 720 pixels and size 5, world (1, 1) lands at (640 + 72,
// 360 - 72) = (712, 288).
Affine2 Camera::WorldToCanvas() const {
  Vec3 c = transform().position();
  float ppu = pixelsPerUnit();
  return {ppu, 0, 0, -ppu, pixelWidth() * 0.5f - c.x * ppu, pixelHeight() * 0.5f + c.y * ppu};
}

void CameraFollow2D::Describe(Fields<CameraFollow2D>& f) {
  f.Field("target", &CameraFollow2D::target)
      .Field("offset", &CameraFollow2D::offset)
      .Field("smoothTime", &CameraFollow2D::smoothTime)
      .Field("snapOnSetTarget", &CameraFollow2D::snapOnSetTarget)
      .Field("boundsMin", &CameraFollow2D::boundsMin)
      .Field("boundsMax", &CameraFollow2D::boundsMax);
}

// Each axis is limited on its own. The test also keeps std::clamp valid, which needs min <= max.
Vec2 CameraFollow2D::Clamped(Vec2 p) const {
  if (boundsMin.x <= boundsMax.x) p.x = std::clamp(p.x, boundsMin.x, boundsMax.x);
  if (boundsMin.y <= boundsMax.y) p.y = std::clamp(p.y, boundsMin.y, boundsMax.y);
  return p;
}

void CameraFollow2D::SetTarget(Transform* t) {
  target = t;
  // Speed built up chasing the old target must not carry over to the new one.
  velocity_ = {};
  if (t && snapOnSetTarget) {
    Vec2 goal = Clamped(t->position().xy() + offset);
    transform().SetPosition({goal.x, goal.y, transform().position().z});
  }
}

// A critically damped spring: no overshoot, frame-rate independent.
static float SmoothDamp(float cur, float goal, float& vel, float smoothTime, float dt) {
  smoothTime = std::max(1e-4f, smoothTime);
  float omega = 2.0f / smoothTime, x = omega * dt;
  // Approximates e^-x. At 60 frames per second with smoothTime 0.18, x is 0.185 and exp 0.831;
  // from rest, a gap of 1 shrinks to 0.985 in the first step.
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = cur - goal;
  float temp = (vel + omega * change) * dt;
  vel = (vel - omega * temp) * exp;
  return goal + (change + temp) * exp;
}

void CameraFollow2D::LateUpdate() {
  if (!target) return;
  float dt = engine().time().deltaTime;
  if (dt <= 0) return;
  Vec3 p = transform().position();
  // The goal is clamped, not the camera, so a camera outside its bounds glides back in.
  Vec2 goal = Clamped(target->position().xy() + offset);
  p.x = SmoothDamp(p.x, goal.x, velocity_.x, smoothTime, dt);
  p.y = SmoothDamp(p.y, goal.y, velocity_.y, smoothTime, dt);
  transform().SetPosition(p);
}

}  // namespace bv
