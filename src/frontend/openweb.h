// The social buttons and the leaderboard page: each opens one link (a service setting) in the
// system's browser.
#pragma once

#include "platform/core/engine.h"

namespace bv {

class openweb : public Behaviour {
  BV_BEHAVIOUR(openweb)
 public:
  static void Describe(Fields<openweb>& f);
  void openfb();
  void openig();
  void openyt();
  void openleaderboard();  // the leaderboard's web page
};

}  // namespace bv
