/*
 * Turns a pose of joint angles into a stick figure of capsules and fills it on the canvas in
 * layers. Draw takes the joints in local units from Joints, moves them to canvas pixels with one
 * combined transform, and paints the outline, the far limbs, the near limbs with torso and head,
 * and last the headband and eye. The order of these fills alone decides what covers what.
 */
#include "platform/render/body.h"

namespace bv {

void BodyRenderer::Describe(Fields<BodyRenderer>& f) {
  DescribeBase(f);
  f.Field("pose", &BodyRenderer::pose)
      .Field("outlineColor", &BodyRenderer::outlineColor)
      .Field("accentColor", &BodyRenderer::accentColor)
      .Field("thickness", &BodyRenderer::thickness)
      .Field("headRadius", &BodyRenderer::headRadius)
      .Field("torsoLength", &BodyRenderer::torsoLength)
      .Field("upperArm", &BodyRenderer::upperArm)
      .Field("lowerArm", &BodyRenderer::lowerArm)
      .Field("upperLeg", &BodyRenderer::upperLeg)
      .Field("lowerLeg", &BodyRenderer::lowerLeg)
      .Field("hipsOffset", &BodyRenderer::hipsOffset)
      .Field("outline", &BodyRenderer::outline);
}

namespace {
// A limb of the given length at an angle where 0 hangs straight down and positive swings forward.
Vec2 Down(float degrees, float length) {
  float r = degrees * kDeg2Rad;
  return {std::sin(r) * length, -std::cos(r) * length};
}
// Turns the same way as Down but starts from a vector pointing up, so a positive torso angle tips
// the neck towards -x while a positive arm angle swings the hand towards +x.
Vec2 Up(float degrees, float length) {
  float r = degrees * kDeg2Rad;
  return {-std::sin(r) * length, std::cos(r) * length};
}
}  // namespace

StickJoints BodyRenderer::Joints() const {
  StickJoints j;
  j.hips = hipsOffset + pose.hips;
  j.neck = j.hips + Up(pose.torso, torsoLength);
  j.head = j.neck + Up(pose.torso + pose.head, headRadius * 1.05f);
  Vec2 shoulder = j.neck + Up(pose.torso, -thickness * 0.4f);
  // Angles add up along the chain: a torso at 10, upper arm at 30 and lower arm at 20 put the
  // forearm at 60 degrees.
  j.elbowL = shoulder + Down(pose.torso + pose.upperArmL, upperArm);
  j.handL = j.elbowL + Down(pose.torso + pose.upperArmL + pose.lowerArmL, lowerArm);
  j.elbowR = shoulder + Down(pose.torso + pose.upperArmR, upperArm);
  j.handR = j.elbowR + Down(pose.torso + pose.upperArmR + pose.lowerArmR, lowerArm);
  // The legs leave out the torso angle, so leaning the body does not move the feet.
  j.kneeL = j.hips + Down(pose.upperLegL, upperLeg);
  j.footL = j.kneeL + Down(pose.upperLegL + pose.lowerLegL, lowerLeg);
  j.kneeR = j.hips + Down(pose.upperLegR, upperLeg);
  j.footR = j.kneeR + Down(pose.upperLegR + pose.lowerLegR, lowerLeg);
  return j;
}

void BodyRenderer::Draw(DrawContext& ctx) {
  Affine2 m = ctx.worldToCanvas * LocalToWorld();
  // The canvas has y pointing down, which makes the determinant negative for an unmirrored figure;
  // without fabs the root would be NaN. At 100 pixels per unit the default thickness gives a half
  // width of 7.5 and an outline of 3.5 pixels.
  float scale = std::sqrt(std::fabs(m.Determinant()));
  StickJoints j = Joints();
  auto P = [&](Vec2 v) { return m.Apply(v); };
  float hw = thickness * 0.5f * scale, ow = outline * scale;

  auto limbs = [&](std::vector<CapsuleShape>& out, bool far, float grow) {
    float w = hw + grow;
    if (far) {
      out.push_back({P(j.neck), P(j.elbowL), w});
      out.push_back({P(j.elbowL), P(j.handL), w});
      out.push_back({P(j.hips), P(j.kneeL), w});
      out.push_back({P(j.kneeL), P(j.footL), w});
    } else {
      out.push_back({P(j.hips), P(j.neck), w * 1.25f});
      out.push_back({P(j.neck), P(j.elbowR), w});
      out.push_back({P(j.elbowR), P(j.handR), w});
      out.push_back({P(j.hips), P(j.kneeR), w});
      out.push_back({P(j.kneeR), P(j.footR), w});
      out.push_back({P(j.head), {}, headRadius * scale + grow, true});
    }
  };
  std::vector<CapsuleShape> shape;
  shape.reserve(10);
  // Far and near parts go into one fill, so a translucent outline does not darken where limbs
  // overlap.
  limbs(shape, true, ow);
  limbs(shape, false, ow);
  ctx.canvas.FillCapsules(shape, WithAlpha(outlineColor, outlineColor.a * color.a));
  shape.clear();
  limbs(shape, true, 0);
  ctx.canvas.FillCapsules(shape, Shade(color, 0.72f));
  shape.clear();
  limbs(shape, false, 0);
  ctx.canvas.FillCapsules(shape, color);

  // Headband and eye show which way the fighter looks.
  Vec2 up = Up(pose.torso + pose.head, 1);
  // A quarter turn clockwise from up: (0, 1) gives (1, 0). A negative x scale mirrors it later,
  // inside P.
  Vec2 fwd{up.y, -up.x};
  float r = headRadius;
  Contour band = {
      P(j.head + up * (r * 0.25f) - fwd * (r * 1.02f)), P(j.head + up * (r * 0.25f) + fwd * (r * 1.02f)),
      P(j.head + up * (r * 0.55f) + fwd * (r * 0.86f)), P(j.head + up * (r * 0.55f) - fwd * (r * 0.86f))};
  ctx.canvas.Fill(band, WithAlpha(accentColor, accentColor.a * color.a));
  Contour tail = {
      P(j.head + up * (r * 0.3f) - fwd * (r * 0.9f)), P(j.head + up * (r * 0.5f) - fwd * (r * 0.95f)),
      P(j.head + up * (r * 0.1f) - fwd * (r * 1.7f)), P(j.head - up * (r * 0.15f) - fwd * (r * 1.55f))};
  ctx.canvas.Fill(tail, WithAlpha(accentColor, accentColor.a * color.a));
  ctx.canvas.Fill(Canvas::Circle(P(j.head + fwd * (r * 0.5f) - up * (r * 0.05f)), r * 0.17f * scale),
                  WithAlpha(outlineColor, color.a));
}

}  // namespace bv
