/*
 * Takes a player towards a room without the lobby screen and removes its own object at the end.
 * Begin sets name and settings, then goes offline or connects; the derived class enters the room
 * in OnConnectedToMaster. Success is joined_ together with the target scene, checked in Update,
 * and this class only reads that flag. Join, create and connection failures all end in GiveUp.
 */
#include "lobby/quick_start_base.h"

#include "lobby/lobby_ops.h"
#include "lobby/server_setting.h"
#include "progress/pref_keys.h"

namespace bv {

void QuickStartBase::Begin(const std::string& nick, const std::string& server, bool offline,
                           bool storedServerWhenEmpty) {
  NetworkClient& n = net();
  n.SetNickName(nick.empty() ? engine().prefs().GetString(kPrefPlayerName, "Player") : nick);
  lobby::ApplyClientSettings(n);
  if (offline) {
    n.SetOfflineMode(true);  // reports OnConnectedToMaster next frame
    return;
  }
  // A given server wins over the stored choice; an empty one without the flag is written to the
  // settings as it is.
  if (server.empty() && storedServerWhenEmpty)
    lobby::ApplyChosenServer(engine());
  else
    n.settings().server = server;
  // False means no new attempt was started, so the next step is run directly.
  if (!lobby::Connect(engine())) OnConnectedToMaster();
}

void QuickStartBase::Update() {
  if (joined_ && engine().sceneName() == TargetScene()) engine().Destroy(&gameObject());
}

void QuickStartBase::OnJoinRoomFailed(net::ErrorCode, const std::string& message) {
  GiveUp(FailedTo(false) + ": " + message);
}

void QuickStartBase::OnCreateRoomFailed(net::ErrorCode, const std::string& message) {
  GiveUp(FailedTo(true) + ": " + message);
}

void QuickStartBase::OnConnectionFailed(DisconnectCause cause) {
  GiveUp(std::string("no connection (") + DisconnectCauseName(cause) + ")");
}

void QuickStartBase::GiveUp(const std::string& why) {
  engine().log().Write(LogLevel::Error, Label() + ": " + why + "; going to the first screen");
  // Without build scenes there is no first screen to load, but the object still goes.
  if (!engine().content().buildScenes().empty()) engine().LoadScene(0);
  engine().Destroy(&gameObject());
}

}  // namespace bv
