// The in-match skill bar: the buttons of unlocked skills lit when the level starts, ten pages of
// ten skills with a page selector that opens the pages the player's level allows, the fly layout
// and the teleport button from 500 points; and the lock that covers an entry above the player's
// level.
#pragma once

#include <array>

#include "platform/core/engine.h"

namespace bv {

class Button;
class Text;

constexpr int kTeleportScore = 500;

// Lights the buttons of the unlocked skills (plain white) when it starts.
class cekdiawal : public Behaviour {
  BV_BEHAVIOUR(cekdiawal)
 public:
  std::array<Ref<Button>, 100> b;  // "b1" .. "b100": the button of skill n
  static void Describe(Fields<cekdiawal>& f);
  void Start() override { apakahdia(); }
  void apakahdia();
};

// The page switcher. Page K shows skills 10K-9 .. 10K and opens from playerLevel K on; the page
// buttons, the keys bound to "PagePrev" / "PageNext" (Q / E, PageUp / PageDown, the pad's
// shoulders) and the selector all switch it, and the digit keys fire the page shown.
class munculTdk : public Behaviour {
  BV_BEHAVIOUR(munculTdk)
 public:
  std::array<Ref<GameObject>, 10> mcontrol;  // "mcontrol1" .. "mcontrol10"
  Ref<GameObject> knup, kdown;
  Ref<GameObject> btncharge;
  Ref<GameObject> btnTelep;
  Ref<GameObject> firebtn;
  Ref<GameObject> Jumpbtn;
  std::array<Ref<Button>, 10> b;  // "b1" .. "b10": page buttons of the selector
  bool muncul = false;
  bool clicked = false;
  Ref<Text> pageLabel;  // shows the page number
  static void Describe(Fields<munculTdk>& f);

  void Start() override;
  void Update() override;

  void munculNya();
  void control1() { controlK(1); }
  void control2() { controlK(2); }
  void control3() { controlK(3); }
  void control4() { controlK(4); }
  void control5() { controlK(5); }
  void control6() { controlK(6); }
  void control7() { controlK(7); }
  void control8() { controlK(8); }
  void control9() { controlK(9); }
  void control10() { controlK(10); }
  void tekanfly();
  // Our own: the next and previous open page (for keys and the pad), wrapping around.
  void NextPage() { StepPage(1); }
  void PreviousPage() { StepPage(-1); }

  int page() const { return page_; }
  // Page K can be chosen: its selector button is pressable.
  bool PageOpen(int k) const;
  void ShowPage(int k);

 private:
  void controlK(int k);
  void StepPage(int dir);
  static void Show(const Ref<GameObject>& o, bool on);
  bool Teleport() const;
  int page_ = 1;
};

// Covers an entry (panelyo) while playerLevel is below dialevelbrapa.
class apakahbisa : public Behaviour {
  BV_BEHAVIOUR(apakahbisa)
 public:
  int32_t dialevelbrapa = 1;
  Ref<GameObject> panelyo;
  static void Describe(Fields<apakahbisa>& f);
  void Start() override;
};

}  // namespace bv
