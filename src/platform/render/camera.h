// Orthographic 2D cameras and the camera follower.
//
// Screen points are pixels with the origin at the bottom left (as the pointer reports them) and z
// the depth in front of the camera; world points are world units.
#pragma once

#include "platform/core/engine.h"
#include "platform/render/canvas.h"

namespace bv {

class Camera : public Behaviour {
  BV_BEHAVIOUR(Camera)
 public:
  float orthographicSize = 5;  // half the visible height, world units
  Color backgroundColor{0.53f, 0.74f, 0.91f, 1};
  Color backgroundBottom{0.93f, 0.86f, 0.74f, 1};  // lower end of the sky gradient
  int depth = 0;                                   // the lowest depth is the main camera
  static void Describe(Fields<Camera>& f);

  // The enabled camera tagged "MainCamera", else the first enabled camera, or null.
  static Camera* main();

  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  float pixelsPerUnit() const;
  int pixelWidth() const;
  int pixelHeight() const;
  // World units to canvas pixels (origin top left, y down).
  Affine2 WorldToCanvas() const;
};

// Follows an object smoothly; told by game code which one.
class CameraFollow2D : public Behaviour {
  BV_BEHAVIOUR(CameraFollow2D)
 public:
  Ref<Transform> target;
  Vec2 offset{0, 1};
  float smoothTime = 0.18f;  // seconds to close most of the gap
  bool snapOnSetTarget = true;
  // World limits of the camera's centre; ignored while min > max.
  Vec2 boundsMin{1, 1};
  Vec2 boundsMax{-1, -1};
  static void Describe(Fields<CameraFollow2D>& f);

  void SetTarget(Transform* t);
  void LateUpdate() override;

 private:
  Vec2 velocity_{};
  Vec2 Clamped(Vec2 p) const;
};

}  // namespace bv
