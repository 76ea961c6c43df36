// The home screen's share and donation buttons: the share sheet with a text about the game, and
// the donation link (a service setting) in the system's browser.
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace bv {

inline constexpr const char* kShareText =
    "The winner is The last stickman standing ! is that you ? Let's Fight Together ! ";

class Sharean : public Behaviour {
  BV_BEHAVIOUR(Sharean)
 public:
  std::string subject = "Brawlvane";
  std::string body;  // empty in data: the share text followed directly by the store link

  static void Describe(Fields<Sharean>& f);
  void Awake() override;

  void shareText();
  void donateyuk();
};

}  // namespace bv
