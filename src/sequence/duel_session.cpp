/*
 * Runs one client's stay in the duel scene, from placing its token to loading backScene. Start
 * creates the token at once when already in a room; otherwise it opens an offline room and
 * OnJoinedRoom creates it. LeaveDuel sets leaving_, which tells OnLeftRoom that the exit was asked
 * for.
 */
#include "sequence/duel_session.h"

#include "platform/core/dump.h"
#include "sequence/player_manager.h"
#include "sequence/player_movement_controller.h"
#include "sequence/sequence_rules.h"

namespace bv {

void DuelSession::Describe(Fields<DuelSession>& f) {
  f.Field("tokenResource", &DuelSession::tokenResource)
      .Field("backScene", &DuelSession::backScene)
      .Method("LeaveDuel", &DuelSession::LeaveDuel);
}

void DuelSession::Start() {
  NetworkClient& n = net();
  if (n.inRoom()) {
    CreateToken();
    return;
  }
  engine().log().Write(LogLevel::Info, "duel: opened without a room; playing alone offline");
  n.SetOfflineMode(true);
  n.JoinOrCreateRoom(sequence::DuelRoomName({}), {.maxPlayers = 2});
}

void DuelSession::OnJoinedRoom() {
  // The check on token_ keeps a client from getting a second token.
  if (!token_) CreateToken();
}

void DuelSession::CreateToken() {
  Random& r = engine().random();
  // Keeps the token at least 3 units inside each movement limit.
  Vec3 at{r.Range(PlayerMovementController::kMinX + 3, PlayerMovementController::kMaxX - 3),
          r.Range(PlayerMovementController::kMinY + 3, PlayerMovementController::kMaxY - 3), 0};
  token_ = net().Instantiate(tokenResource, at);
}

void DuelSession::Update() {
  if (engine().input().GetKeyDown("Escape")) LeaveDuel();
}

void DuelSession::LeaveDuel() {
  // Repeated Escape presses must not leave the room twice.
  if (leaving_) return;
  leaving_ = true;
  NetworkClient& n = net();
  if (n.inRoom() && !n.offlineMode()) {
    // The player's networked objects are destroyed while the client is still in the room.
    n.DestroyPlayerObjects(n.localPlayer());
    n.LeaveRoom(false);  // OnLeftRoom goes on
    return;
  }
  if (n.offlineMode()) {
    n.LeaveRoom(false);
    n.SetOfflineMode(false);
  }
  engine().LoadScene(backScene);
}

void DuelSession::OnLeftRoom() {
  // Leaving a room without LeaveDuel does not change the scene here.
  if (!leaving_) return;
  // Back in the lobby, so the room lists of both lobby screens fill again.
  NetworkClient& n = net();
  if (n.connected() && !n.offlineMode() && !n.insideLobby()) n.JoinLobby();
  engine().LoadScene(backScene);
}

void DuelSession::OnDisconnected(DisconnectCause) {
  // A disconnect reported in offline mode does not end a duel played alone.
  if (!net().offlineMode()) engine().LoadScene(backScene);
}

void DuelSession::Dump(DumpWriter& out) const {
  bool ended = false, won = false;
  // One manager reporting a decision or a local win is enough.
  for (auto* m : engine().FindObjectsOfType<Assets::Scripts::PlayerManager>()) {
    ended = ended || m->decided();
    won = won || m->wonHere();
  }
  out.Set("token", token_ ? token_->Path() : std::string()).Set("ended", ended).Set("won", won);
}

void DuelEntry::OpenDuelLobby() { engine().LoadScene(lobbyScene); }

}  // namespace bv
