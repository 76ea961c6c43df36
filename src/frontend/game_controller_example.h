// The push-notification set-up: initialises the push service with the application identifier,
// logs what its handlers and observers hear, and about a second after the start puts the player
// in or out of the test audience by the notification choice of the progress record.
#pragma once

#include <string>

#include "platform/core/engine.h"
#include "platform/services/push.h"

namespace bv {

class GameControllerExample : public Behaviour {
  BV_BEHAVIOUR(GameControllerExample)
 public:
  static void Describe(Fields<GameControllerExample>&) {}
  // The latest notification text the handlers composed (nothing shows it).
  static std::string& extraMessage();

  void Start() override;

  static void HandleNotificationReceived(const PushNotification& n);
  static void HandleNotificationOpened(const PushOpened& o);

 private:
  Routine bisakok();
};

}  // namespace bv
