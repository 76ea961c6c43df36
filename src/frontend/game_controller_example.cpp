/*
 * Sets up push messaging when the object starts and records what comes back. Start launches the
 * delayed tag routine, then initialises the service, registers the observers and logs the current
 * state. The two handlers are static and share only the message text in the engine's statics, so
 * they do not depend on this object.
 */
#include "frontend/game_controller_example.h"

#include "platform/services/services.h"
#include "progress/game_control.h"

namespace bv {
namespace {
struct PushStatics {
  std::string extraMessage;
};
}  // namespace

std::string& GameControllerExample::extraMessage() {
  return Engine::Current().Statics<PushStatics>().extraMessage;
}

void GameControllerExample::Start() {
  // The routine waits a second before it touches the service, which lets Start finish Init first.
  StartRoutine(bisakok(), "bisakok");
  Services& services = Services::Of(engine());
  PushService& push = services.push();
  push.SetLogLevel(PushLogLevel::Verbose, PushLogLevel::None);
  push.Init(services.settings().push.appId, &HandleNotificationReceived, &HandleNotificationOpened);
  push.SetInFocusDisplay(PushInFocus::Notification);
  // The observers capture nothing, so they hold no pointer to this object if it goes away.
  push.AddPermissionObserver([](const PushPermissionChange& c) {
    LogInfo(std::string("stateChanges.to.status: ") + ToString(c.to));
  });
  push.AddSubscriptionObserver([](const PushSubscriptionChange& c) {
    LogInfo("stateChanges: " + c.ToString());
    LogInfo("stateChanges.to.userId: " + c.to.userId);
    LogInfo(std::string("stateChanges.to.subscribed: ") + (c.to.subscribed ? "True" : "False"));
  });
  PushState state = push.GetState();
  LogDebug(std::string("push: permission ") + ToString(state.permission) + ", subscribed " +
           (state.subscription.subscribed ? "yes" : "no"));
}

Routine GameControllerExample::bisakok() {
  co_await WaitForSeconds{1};
  Services& services = Services::Of(engine());
  const std::string& key = services.settings().push.testTagKey;
  GameControl* control = GameControl::control();
  // The tag is deleted only when a progress record exists and its flag is set. With no record, or
  // with the flag clear, the tag is sent.
  if (control && control->notigagal)
    services.push().DeleteTag(key);
  else
    services.push().SendTag(key, "TestValue");
}

void GameControllerExample::HandleNotificationReceived(const PushNotification& n) {
  LogInfo("GameControllerExample:HandleNotificationReceived: " + n.body);
  LogInfo(std::string("displayType: ") + ToString(n.displayType));
  extraMessage() = "Notification received with text: " + n.body;
  // The additional data is optional and has to be checked before dump().
  if (n.additionalData)
    LogInfo("[HandleNotificationReceived] message " + n.body +
            ", additionalData: " + n.additionalData->dump());
  else
    LogInfo("[HandleNotificationReceived] Additional Data == null");
}

void GameControllerExample::HandleNotificationOpened(const PushOpened& o) {
  const PushNotification& n = o.notification;
  LogInfo("GameControllerExample:HandleNotificationOpened: " + n.body);
  extraMessage() = "Notification opened with text: " + n.body;
  if (n.additionalData)
    LogInfo("[HandleNotificationOpened] message " + n.body + ", additionalData: " + n.additionalData->dump());
  else
    LogInfo("[HandleNotificationOpened] Additional Data == null");
  // Runs last so that a pressed button replaces the text composed above: body "Hi" with action
  // "ok" leaves "Pressed ButtonId: ok".
  if (!o.actionId.empty()) extraMessage() = "Pressed ButtonId: " + o.actionId;
}

}  // namespace bv
