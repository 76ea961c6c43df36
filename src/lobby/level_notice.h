// Screen helpers beside the lobby: a notice panel while the player's level is too low, and a
// typed line copied in lower case into a text.
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace bv {

class Text;
class InputField;

class ceklevelbrapa : public Behaviour {
  BV_BEHAVIOUR(ceklevelbrapa)
 public:
  int isian = 1;  // the level progress this screen requires
  Ref<GameObject> panelnya;
  Ref<GameObject> panelutama;

  static void Describe(Fields<ceklevelbrapa>& f);

  void Start() override;
  void leaveroom();  // the player may come back as inactive
};

class masihbelum : public Behaviour {
  BV_BEHAVIOUR(masihbelum)
 public:
  Ref<Text> inilah;
  Ref<InputField> field;  // whose end of editing arrives here; default: the one on this object

  static void Describe(Fields<masihbelum>& f);

  void Start() override;
  void acceptstringnya(const std::string& text);
};

}  // namespace bv
