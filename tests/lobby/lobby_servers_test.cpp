// The servers panel against real servers on loopback: each listed server with its players online
// and round trip, and a tap that moves the player over.
#include "lobby/server_list.h"
#include "lobby/server_setting.h"
#include "lobby_net_fixture.h"

namespace bv::test {
namespace {

std::string RowInfo(GameObject* row) {
  return row->transform().Find("Info")->gameObject().GetComponent<Text>()->text;
}
std::string RowAddress(GameObject* row) {
  return row->transform().Find("Address")->gameObject().GetComponent<Text>()->text;
}

std::vector<GameObject*> ServerRows(const LobbyNetTest::Client& c) {
  std::vector<GameObject*> out;
  for (Transform* t : c.Find("Canvas/ServersPanel/Holder")->transform().children())
    if (!t->gameObject().destroyed()) out.push_back(&t->gameObject());
  return out;
}

TEST_F(LobbyNetTest, ServersPanelShowsEachServerAndMovesThePlayerOver) {
  StartServer();
  std::string err;
  auto second = LoopbackServer::Start({}, &err);
  ASSERT_TRUE(second) << err;
  const std::string dead = "127.0.0.1:9";
  beforeLobby = [&](Engine& e) {
    lobby::RememberServer(e.prefs(), dead);
    lobby::RememberServer(e.prefs(), second->address());
    lobby::RememberServer(e.prefs(), server_->address());
  };
  Client& a = AddClient("Ann");
  Client& b = AddClient("Ben");
  ASSERT_TRUE(RunUntil([&] { return InLobby(a) && InLobby(b); }));
  EXPECT_EQ(a.At<Text>("Canvas/ServerStrip/Current")->text.rfind("Server: " + server_->address(), 0), 0u);

  Press(a, a.Find("Canvas/ServerStrip/Open"));
  auto row = [&](const std::string& address) -> GameObject* {
    for (GameObject* r : ServerRows(a))
      if (RowAddress(r) == address) return r;
    return nullptr;
  };
  auto answered = [&](const std::string& address, const std::string& online) {
    GameObject* r = row(address);
    return r && RowInfo(r).rfind(online + " online · ", 0) == 0 && RowInfo(r).ends_with(" ms");
  };
  ASSERT_TRUE(RunUntil(
      [&] {
        return answered(server_->address(), "2") && answered(second->address(), "0") && row(dead) &&
               RowInfo(row(dead)) == "no answer";
      },
      3000));
  EXPECT_EQ(RowAddress(ServerRows(a)[0]), "This machine");  // nothing runs at the default port here
  EXPECT_TRUE(row(server_->address())->transform().Find("InUse")->gameObject().activeSelf());
  EXPECT_FALSE(row(second->address())->transform().Find("InUse")->gameObject().activeSelf());

  // A typed address that is no address is refused on the panel.
  {
    EngineScope scope(*a.engine);
    a.At<InputField>("Canvas/ServersPanel/Address")->SetText("no such:host");
  }
  Press(a, a.Find("Canvas/ServersPanel/Add"));
  EXPECT_NE(a.At<Text>("Canvas/ServersPanel/Notice")->text.find("Not a server address"), std::string::npos);

  // A tap moves the player to the other server and keeps the choice.
  Press(a, row(second->address()));
  ASSERT_TRUE(RunUntil([&] { return InLobby(a) && a.net().serverAddress() == second->address(); }));
  EXPECT_EQ(a.engine->prefs().GetString("server"), second->address());
  ASSERT_TRUE(
      RunUntil([&] { return answered(second->address(), "1") && answered(server_->address(), "1"); }, 3000));
  EXPECT_TRUE(row(second->address())->transform().Find("InUse")->gameObject().activeSelf());
  clients.clear();
}

}  // namespace
}  // namespace bv::test
