/*
 * Awake sets the camera to the designed size, then Start enlarges it if the screen is narrower
 * than the target aspect.
 */
#include "frontend/scale_width_camera.h"

#include "platform/render/camera.h"
#include "platform/render/screen.h"

namespace bv {

void ScaleWidthCamera::Describe(Fields<ScaleWidthCamera>& f) {
  f.Field("targetScreenWidth", &ScaleWidthCamera::targetScreenWidth)
      .Field("targetScreenHeight", &ScaleWidthCamera::targetScreenHeight)
      .Field("orthographicSize", &ScaleWidthCamera::orthographicSize);
}

float ScaleWidthCamera::FittedSize(float designedSize, float targetAspect, float screenWidth,
                                   float screenHeight) {
  // Without usable dimensions the designed size is kept, which also avoids dividing by zero.
  if (screenHeight <= 0 || screenWidth <= 0 || targetAspect <= 0) return designedSize;
  // With a target of 1136 / 640 = 1.775, a 1024 x 768 screen gives x = 0.751, and size 4.5 grows
  // to about 5.99. Wider screens keep 4.5.
  float x = (screenWidth / screenHeight) / targetAspect;
  return x < 1 ? designedSize / x : designedSize;
}

void ScaleWidthCamera::Awake() {
  // An aspect of 0 makes FittedSize leave the size unchanged.
  targetAspect = targetScreenHeight > 0 ? targetScreenWidth / targetScreenHeight : 0;
  camera = GetComponent<Camera>();
  if (camera) camera->orthographicSize = orthographicSize;
}

void ScaleWidthCamera::Start() {
  if (!camera) return;
  // The fit starts from the camera's current size, so running it twice would widen a narrow
  // screen's view twice.
  camera->orthographicSize =
      FittedSize(camera->orthographicSize, targetAspect, static_cast<float>(Screen::width()),
                 static_cast<float>(Screen::height()));
}

}  // namespace bv
