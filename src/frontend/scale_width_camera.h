// Keeps the designed layout's width visible on narrow screens: the camera starts at the designed
// orthographic size, and a screen narrower than the target aspect widens the view to fit.
#pragma once

#include "platform/core/engine.h"

namespace bv {

class Camera;

class ScaleWidthCamera : public Behaviour {
  BV_BEHAVIOUR(ScaleWidthCamera)
 public:
  float targetScreenWidth = 1136;
  float targetScreenHeight = 640;
  float targetAspect = 0;  // width / height, set when created
  // The size the scene was designed at; 4.5 for the game's own layouts.
  float orthographicSize = 4.5f;
  Ref<Camera> camera;

  static void Describe(Fields<ScaleWidthCamera>& f);

  void Awake() override;  // takes the camera and sets the designed size
  void Start() override;  // fits the width once

  // The orthographic size that shows at least the designed width on a w x h screen.
  static float FittedSize(float designedSize, float targetAspect, float screenWidth, float screenHeight);
};

}  // namespace bv
