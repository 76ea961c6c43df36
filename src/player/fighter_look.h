// How a fighter reads at a glance: its player's colour on the body, the name and the health bar; a
// small marker over this player's own fighter; overhead labels that stack instead of covering each
// other; and the feedback of a hit (a flash, the damage as a rising number, a short shake of this
// player's camera when the own fighter is hit) and of a death (the pieces in the body's colour).
// Nothing here is sent: every client draws it from what it already knows.
#pragma once

#include <vector>

#include "platform/core/engine.h"
#include "platform/net/value.h"
#include "player/label_layout.h"

namespace bv {

class BodyRenderer;
class Image;
class PlayerController;
class RectTransform;
class Text;

class FighterLook : public Behaviour {
  BV_BEHAVIOUR(FighterLook)
 public:
  Ref<Transform> overhead;       // the label canvas
  Ref<GameObject> ownMarker;     // shown over this player's own fighter only
  Ref<Text> damageText;          // the rising number of a hit
  Ref<Image> healthBack;         // the health bar's frame
  float labelHeight = 48;        // canvas units of the name and the bars together
  float labelCenter = 14;        // canvas units from the canvas origin to the labels' middle
  float minLabelWidth = 70;      // canvas units, the bars
  float markerHeight = 14;       // canvas units the own marker adds on top
  float flashTime = 0.16f;       // seconds of a hit's flash
  float numberTime = 0.9f;       // seconds a damage number shows
  float numberRise = 48;         // canvas units it rises meanwhile
  float shakeTime = 0.22f;       // seconds of the camera's shake
  float shakeAmplitude = 0.14f;  // world units
  static void Describe(Fields<FighterLook>& f);

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void Dump(DumpWriter& out) const override;

  // A hit of `damage` on this client's copy.
  void Hurt(int damage);
  // Colours the pieces a death burst into (the children of `pieces`) in the body's colour.
  void ColourPieces(GameObject& pieces) const;

  // The player this fighter fights as, the colour index it wears (-1: none yet).
  PlayerRef player() const;
  int colorIndex() const { return colorIndex_; }
  // The label box as it stands by itself, world units, and how far it is lifted now.
  LabelBox NaturalLabel() const;
  float lift() const { return lift_; }
  float targetLift() const { return targetLift_; }
  bool ownFighter() const;

 private:
  void ApplyColours();
  void AnimateNumber(float dt);
  void Shake(float dt);
  static void LayOutAll(Engine& engine);

  Ref<PlayerController> fighter_;
  Ref<BodyRenderer> body_;
  int colorIndex_ = -1;
  float flash_ = 0;       // seconds of flash left
  float numberAge_ = -1;  // seconds since the number appeared; negative: none
  int numberValue_ = 0;
  float shake_ = 0;      // seconds of shake left
  Vec3 shakeApplied_{};  // the offset the camera carries now
  Ref<Transform> shakenCamera_;
  Vec3 overheadHome_{};  // the label canvas' place without a lift
  float lift_ = 0, targetLift_ = 0;
  Vec2 numberHome_{};
};

}  // namespace bv
