/*
 * Runs two clients on one server and checks who may end a networked sound object. Client a spawns
 * it and b receives a copy; stopping b's copy must leave the object alone, while stopping a's must
 * remove it from both.
 */
#include "audio/sound_controller.h"
#include "net_fixture.h"
#include "platform/audio/audio.h"

namespace bv::test {
namespace {

class SoundObjects : public NetTest {
 protected:
  Client& Join(const std::string& nick) {
    Client& c = AddClient(nick);
    // Each client has its own engine, so both need the types and the template before b can build a
    // copy of what a spawns.
    c.engine->registry().Register<AudioSource>();
    c.engine->registry().Register<SoundController>();
    c.engine->content().AddTemplate(
        "Boom", {{"components",
                  {{{"type", "NetworkView"}},
                   {{"type", "AudioSource"}, {"clip", {{"name", "bom"}}}, {"playOnAwake", true}},
                   {{"type", "SoundController"}}}}});
    EXPECT_TRUE(JoinRoom(c, "Level1"));
    return c;
  }
  static AudioSource* Source(Client& c) {
    auto all = c.engine->FindObjectsOfType<AudioSource>();
    return all.empty() ? nullptr : all.front();
  }
};

TEST_F(SoundObjects, OnlyTheOwnerRemovesTheSoundAndItGoesEverywhere) {
  StartServer();
  Client& a = Join("a");
  Client& b = Join("b");
  Settle();
  {
    EngineScope s(*a.engine);
    ASSERT_TRUE(a.net().Instantiate("Boom", {}, 0));
  }
  ASSERT_TRUE(PumpUntil([&] { return Source(b) != nullptr; }));
  Source(b)->Stop();  // the copy that is not b's own went quiet first
  // Gives a wrong removal time to show before the check.
  Settle();
  EXPECT_NE(Source(b), nullptr) << "a client never removes a sound object it does not own";
  ASSERT_NE(Source(a), nullptr);
  Source(a)->Stop();
  EXPECT_TRUE(PumpUntil([&] { return Source(a) == nullptr && Source(b) == nullptr; }));
}

}  // namespace
}  // namespace bv::test
