/*
 * Checks that sounds and music asked for by name reach the right audio source, using the recording
 * backend's list of plays as evidence. An AudioManager gives each sound a child object with its
 * own source and puts all music on one shared source. The channels are made when the component
 * starts, so the tests run a frame after instantiating a table and before using it. Further tests
 * reach the table through AudioEffek's methods, called by name, and check that a SoundController
 * removes its object once the source is silent.
 */
#include <set>

#include "audio/audio_effek.h"
#include "audio/sound_controller.h"
#include "audio_fixture.h"

namespace bv::test {
namespace {

// Compared as a whole with the names in the game's table, so adding or removing a sound there
// means changing this list and the counts of 58 and 62 below. The names palu and sken are also
// music; sounds and music are looked up in separate lists.
const std::set<std::string> kSoundNames = {
    "break",   "click",   "click2", "collect",      "cring",    "daraha", "jumpp",      "kurogane", "palu",
    "respawn", "shot",    "sken",   "spell",        "wink",     "wus",    "asap",       "bigneji",  "bom",
    "buble",   "chidori", "death",  "eagle",        "electric", "evil",   "fart4",      "fire",     "flap",
    "gunshot", "hitt",    "hurt",   "ice",          "ice2",     "kaki",   "mengerikan", "mudi",     "naga",
    "nagam",   "pasir",   "potion", "power",        "rasen",    "retak1", "retak2",     "roar",     "shots",
    "sinra",   "slash",   "snakes", "spertipedang", "splash",   "swing",  "swords",     "waves1",   "waves2",
    "waves3",  "welect",  "wind",   "woy"};
const std::set<std::string> kMusicNames = {"aura", "fly", "palu", "sken"};

TEST_F(AudioTest, GameTableHoldsEveryNameWithItsOwnChannelAndClip) {
  // A set silently drops a repeated name, so its size shows that the list above holds 58 different
  // ones.
  ASSERT_EQ(kSoundNames.size(), 58u);
  GameObject* go = engine->Instantiate("AudioManager");
  ASSERT_TRUE(go);
  engine->Frame(1.0f / 60);
  AudioManager& m = *AudioManager::instance();
  ASSERT_EQ(&m, go->GetComponent<AudioManager>());
  ASSERT_EQ(m.sounds.size(), 58u);
  ASSERT_EQ(m.transform().childCount(), 58);
  std::set<std::string> seen;
  // Sound i must sit on child i, whose name carries both the index and the sound: an entry click
  // at index 3 would be Sound_3_click. The switches that mute sounds go by this child order.
  for (int i = 0; i < 58; ++i) {
    const Sound& s = m.sounds[i];
    seen.insert(s.name);
    GameObject& child = m.transform().GetChild(i)->gameObject();
    EXPECT_EQ(child.name, "Sound_" + std::to_string(i) + "_" + s.name);
    EXPECT_EQ(s.source.get(), child.GetComponent<AudioSource>());
    EXPECT_EQ(s.clip.name, s.name);
    EXPECT_EQ(child.GetComponent<AudioSource>()->clip.name, s.name);
  }
  EXPECT_EQ(seen, kSoundNames);
  std::set<std::string> music;
  for (auto& b : m.bgms) {
    music.insert(b.name);
    EXPECT_EQ(b.clip.name, b.name);
  }
  EXPECT_EQ(music, kMusicNames);

  // Every sound and every piece of music is asked for once, 58 + 4 = 62 plays. A name that was not
  // found or a missing clip would leave a warning in the log.
  for (auto& n : kSoundNames) m.PlaySound(n);
  for (auto& n : kMusicNames) m.PlayBgm(n);
  EXPECT_EQ(audio->plays().size(), 62u);
  for (auto& l : engine->log().Captured()) EXPECT_NE(l.level, LogLevel::Warning) << l.text;
}

TEST_F(AudioTest, EveryEffectMethodPlaysItsNameWhenCalledByName) {
  ASSERT_TRUE(engine->Instantiate("AudioManager"));
  GameObject& fx = engine->CreateObject("Fighter");
  auto& effek = fx.AddComponent<AudioEffek>();
  engine->Frame(1.0f / 60);
  AudioManager& m = *AudioManager::instance();
  std::set<std::string> methods;
  for (const auto& e : AudioEffek::kEntries) {
    SCOPED_TRACE(e.method);
    methods.insert(e.method);
    audio->ClearPlays();
    // Starts some music first, so that finding the channel stopped afterwards is the work of the
    // method under test and not its initial state.
    if (e.op == AudioEffek::Op::StopBgm) m.PlayBgm("fly");
    ASSERT_TRUE(engine->CallMethod(effek, e.method));
    if (e.op == AudioEffek::Op::PlaySound) {
      ASSERT_EQ(audio->plays().size(), 1u);
      EXPECT_EQ(audio->plays()[0].clip, e.sound);
      // The manager's own object carries the music source, so a sound must come from a different
      // object, its channel.
      EXPECT_NE(audio->plays()[0].object, m.gameObject().name);
    } else if (e.op == AudioEffek::Op::PlayBgm) {
      ASSERT_EQ(audio->plays().size(), 1u);
      EXPECT_EQ(audio->plays()[0].object, m.gameObject().name);
      EXPECT_EQ(Music(m).clip.name, e.sound);
    } else {
      EXPECT_EQ(Music(m).clip.name, e.sound);
      EXPECT_FALSE(Music(m).playing);
    }
  }
  // The set keeps distinct names only, so a method listed twice in the table would bring this
  // below 53.
  EXPECT_EQ(methods.size(), 53u);
  for (auto& l : engine->log().Captured()) EXPECT_NE(l.level, LogLevel::Warning) << l.text;
}

TEST_F(AudioTest, SoundLookupIsExactAndFirstMatchWins) {
  // Json::array is needed because a plain braced list of string pairs would become an object, and
  // an object cannot hold two entries named hit.
  AudioManager& m =
      Table(Json::array({{"hit", "first"}, {"click", "click"}, {"hit", "second"}}), Json::array());
  const struct {
    // The misses differ from a real entry only in case or a trailing space, or are empty, so
    // matching must be on the exact text.
    std::string asked;
    std::string clip;  // empty: not found
  } cases[] = {{"hit", "first"}, {"click", "click"}, {"Click", ""}, {"click ", ""}, {"", ""}};
  for (auto& c : cases) {
    SCOPED_TRACE("'" + c.asked + "'");
    audio->ClearPlays();
    engine->log().StartCapture();
    m.PlaySound(c.asked);
    if (c.clip.empty()) {
      EXPECT_TRUE(audio->plays().empty());
      EXPECT_TRUE(Warned("AudioManager: Sound not found in list, " + c.asked));
    } else {
      ASSERT_EQ(audio->plays().size(), 1u);
      EXPECT_EQ(audio->plays()[0].clip, c.clip);
      EXPECT_TRUE(engine->log().Captured().empty());
    }
  }
  // The flags are set by hand on both channels named hit, so the test can see which of them
  // StopSound reaches.
  Channel(m, 0).playing = Channel(m, 2).playing = true;
  m.StopSound("hit");
  EXPECT_FALSE(Channel(m, 0).playing);
  EXPECT_TRUE(Channel(m, 2).playing) << "the later entry of the same name is never reached";
  m.StopSound("nope");
  EXPECT_TRUE(Warned("AudioManager: Sound not found in list, nope"));
}

TEST_F(AudioTest, RepeatedSoundRestartsItsOneChannel) {
  AudioManager& m = Table(Json::array({{"click", "click"}, {"wus", "wus"}}), Json::array());
  m.PlaySound("click");
  m.PlaySound("click");
  m.PlaySound("wus");
  ASSERT_EQ(audio->plays().size(), 3u);
  EXPECT_EQ(audio->plays()[0].object, "Sound_0_click");
  EXPECT_EQ(audio->plays()[1].object, "Sound_0_click");
  EXPECT_EQ(audio->plays()[2].object, "Sound_1_wus");
  // Restarting click leaves it on its one channel, and starting wus does not stop it, since
  // different sounds have different channels.
  EXPECT_TRUE(Channel(m, 0).playing && Channel(m, 1).playing);
}

TEST_F(AudioTest, MusicUsesTheLastEqualEntryAndOneChannel) {
  AudioManager& m = Table(Json::array(), Json::array({{"aura", "aura"}, {"fly", "fly"}, {"aura", "aura2"}}));
  m.PlayBgm("aura");
  // With two entries named aura the later one is used, the reverse of the rule for sounds.
  EXPECT_EQ(Music(m).clip.name, "aura2");
  EXPECT_TRUE(Music(m).playing);

  audio->ClearPlays();
  m.PlayBgm("unknown");  // replays what the channel holds, silently
  ASSERT_EQ(audio->plays().size(), 1u);
  EXPECT_EQ(audio->plays()[0].clip, "aura2");
  EXPECT_TRUE(engine->log().Captured().empty());

  m.PlayBgm("fly");
  m.StopBgm("aura");  // any name stops the one channel
  EXPECT_FALSE(Music(m).playing);
  // StopBgm also puts the clip of the named entry on the channel before leaving it stopped. A name
  // without an entry, as in the next step, stops the music but leaves the clip as it was.
  EXPECT_EQ(Music(m).clip.name, "aura2");
  m.PlayBgm("fly");
  m.StopBgm("nothing");
  EXPECT_FALSE(Music(m).playing);
  EXPECT_EQ(Music(m).clip.name, "fly");
}

TEST_F(AudioTest, MuteSwitchesKeepMusicAndSoundsApart) {
  AudioManager& m = Table(Json::array({{"a", "a"}, {"b", "b"}}), Json::array({{"fly", "fly"}}));
  m.OffSfx();
  EXPECT_TRUE(Channel(m, 0).mute && Channel(m, 1).mute);
  EXPECT_FALSE(Music(m).mute);
  m.PlaySound("a");
  ASSERT_EQ(audio->plays().size(), 1u);
  EXPECT_TRUE(audio->plays()[0].mute) << "a muted channel still plays, silently";
  EXPECT_TRUE(engine->log().Captured().empty());
  m.OffBgm();
  // Music goes off while sounds come back on, so one switch shared by both would fail one of the
  // next two checks.
  m.OnSfx();
  EXPECT_TRUE(Music(m).mute);
  EXPECT_FALSE(Channel(m, 0).mute || Channel(m, 1).mute);
  m.OnBgm();
  EXPECT_FALSE(Music(m).mute);
  // Buttons reach the switches by name.
  EXPECT_TRUE(engine->SendMessage(m.gameObject(), "OffSfx"));
  EXPECT_TRUE(Channel(m, 1).mute);
}

TEST_F(AudioTest, MuteFollowsChildOrderNotNames) {
  engine->content().AddTemplate(
      "Ahead", {{"name", "Ahead"},
                {"components", {{{"type", "AudioManager"}, {"sounds", {{{"name", "a"}}, {{"name", "b"}}}}}}},
                {"children", {{{"name", "Extra"}, {"components", {{{"type", "AudioSource"}}}}}}}});
  GameObject* go = engine->Instantiate("Ahead");
  ASSERT_TRUE(go);
  engine->Frame(1.0f / 60);
  AudioManager& m = *go->GetComponent<AudioManager>();
  ASSERT_EQ(m.transform().childCount(), 3);
  EXPECT_EQ(m.transform().GetChild(1)->gameObject().name, "Sound_0_a");
  // The switch counts children from the first and covers as many as there are sounds. Two sounds
  // and three children mean that indices 0 and 1 are muted: Extra and Sound_0_a.
  m.OffSfx();
  EXPECT_TRUE(Channel(m, 0).mute) << "the child ahead takes the first slot";
  EXPECT_TRUE(Channel(m, 1).mute);
  EXPECT_FALSE(Channel(m, 2).mute) << "so the last sound is missed";
}

TEST_F(AudioTest, PlayVariesVolumeAndPitchWithinTheirSpread) {
  engine->content().AddTemplate("V", {{"components",
                                       {{{"type", "AudioManager"},
                                         {"sounds",
                                          {{{"name", "flat"},
                                            {"clip", {{"name", "x"}}},
                                            {"volume", 0.5},
                                            {"pitch", 1.2},
                                            {"randomVolume", 0},
                                            {"randomPitch", 0}},
                                           {{"name", "wide"},
                                            {"clip", {{"name", "y"}}},
                                            {"volume", 0.8},
                                            {"pitch", 1.0},
                                            {"randomVolume", 0.5},
                                            {"randomPitch", 0.2}}}}}}}});
  GameObject* go = engine->Instantiate("V");
  engine->Frame(1.0f / 60);
  AudioManager& m = *go->GetComponent<AudioManager>();
  m.PlaySound("flat");
  // With both spreads at 0 the base values arrive unchanged, so they can be compared exactly.
  EXPECT_EQ(Channel(m, 0).volume, 0.5f);
  EXPECT_EQ(Channel(m, 0).pitch, 1.2f);
  // The minimums start above and the maximums below any value expected here, so the first play
  // sets all four.
  float vmin = 9, vmax = 0, pmin = 9, pmax = 0;
  for (int i = 0; i < 400; ++i) {
    m.PlaySound("wide");
    vmin = std::min(vmin, Channel(m, 1).volume), vmax = std::max(vmax, Channel(m, 1).volume);
    pmin = std::min(pmin, Channel(m, 1).pitch), pmax = std::max(pmax, Channel(m, 1).pitch);
  }
  // The spread is a fraction of the base value, half of it to each side. Volume 0.8 with spread
  // 0.5 ranges over 0.8 × (1 ± 0.25), from 0.6 to 1.0, and pitch 1.0 with spread 0.2 from 0.9 to
  // 1.1. The 1e-5 leaves room for float rounding.
  EXPECT_GE(vmin, 0.8f * 0.75f - 1e-5f);
  EXPECT_LE(vmax, 0.8f * 1.25f + 1e-5f);
  EXPECT_GE(pmin, 0.9f - 1e-5f);
  EXPECT_LE(pmax, 1.1f + 1e-5f);
  // The full ranges are 0.4 wide for volume and 0.2 for pitch. Over 400 plays the values must
  // cover more than 0.3 and 0.1, which a constant or a much narrower spread would not.
  EXPECT_GT(vmax - vmin, 0.3f) << "the spread is used";
  EXPECT_GT(pmax - pmin, 0.1f);
}

TEST_F(AudioTest, SecondTableLogsAndIsIgnoredButKept) {
  AudioManager& first = Table(Json::array({{"a", "a"}}), Json::array(), "First");
  AudioManager& second = Table(Json::array({{"a", "a"}}), Json::array(), "Second");
  EXPECT_TRUE(engine->log().Contains("More than one AudioManager in the scene.", LogLevel::Error));
  EXPECT_EQ(AudioManager::instance(), &first);
  EXPECT_EQ(second.transform().childCount(), 1) << "it still makes its channels";
  // A Ref tests false once its object is gone, so after the scene change the tables are checked
  // through these and not through the plain references.
  Ref<AudioManager> r1(&first), r2(&second);
  engine->content().AddScene("Next", {{"objects", Json::array()}});
  ASSERT_TRUE(engine->LoadSceneNow("Next"));
  engine->Frame(1.0f / 60);
  EXPECT_TRUE(r1 && r2);
  EXPECT_EQ(AudioManager::instance(), r1.get());
}

// Builds its own engine instead of using the fixture, because it needs a backend that denies
// having one particular clip.
TEST(AudioClips, TableNamesClipsTheBackendLacks) {
  struct Picky : HeadlessAudio {
    bool HasClip(const std::string& n) const override { return n != "gone"; }
  };
  Engine e(EngineConfig{.contentDir = {}, .dataDir = {}, .seed = 1, .echoLog = false});
  // Declared after the engine, so it is destroyed first and the scope ends while the engine still
  // exists.
  EngineScope scope(e);
  e.AddSystem(std::make_unique<Picky>());
  InstallGame(e);
  e.log().StartCapture();
  e.content().AddTemplate(
      "T", {{"components",
             {{{"type", "AudioManager"},
               {"sounds",
                {{{"name", "a"}, {"clip", {{"name", "a"}}}}, {{"name", "b"}, {"clip", {{"name", "gone"}}}}}},
               {"bgms", {{{"name", "m"}, {"clip", {{"name", "gone"}}}}}}}}}});
  ASSERT_TRUE(e.Instantiate("T"));
  e.Frame(1.0f / 60);
  EXPECT_TRUE(e.log().Contains("AudioManager: no clip 'gone' for 'b'", LogLevel::Warning));
  EXPECT_TRUE(e.log().Contains("AudioManager: no clip 'gone' for 'm'", LogLevel::Warning));
  // Sound a has a clip the backend knows, so no message may name it. The check gives no level and
  // so is not limited to warnings.
  EXPECT_FALSE(e.log().Contains("for 'a'"));
}

TEST_F(AudioTest, RequestsWithoutAStartedTableDoNothing) {
  GameObject& fx = engine->CreateObject("Fighter");
  auto& effek = fx.AddComponent<AudioEffek>();
  effek.gun();  // no table at all
  engine->content().AddTemplate(
      "Early", {{"components", {{{"type", "AudioManager"}, {"sounds", {{{"name", "a"}}}}}}}});
  // No frame follows the instantiation, so Start has not run and the sound has no channel yet. The
  // calls below must cope with that and record no play.
  GameObject* go = engine->Instantiate("Early");
  AudioManager& m = *go->GetComponent<AudioManager>();
  m.PlaySound("a");  // before Start made the channels
  m.OffSfx();
  m.PlayBgm("a");
  EXPECT_TRUE(audio->plays().empty());
}

// Local copies (no network view) count as this client's own; the networked case, where only the
// owner removes the object for everyone, is in the network tests.
TEST_F(AudioTest, SoundObjectIsRemovedOnceSilent) {
  for (bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "still playing" : "finished");
    GameObject& go = engine->CreateObject("Boom");
    auto& src = go.AddComponent<AudioSource>();
    go.AddComponent<SoundController>();
    src.clip = {"bom"};
    src.playing = playing;
    // Watches the object without keeping it alive, so it can tell whether the controller removed
    // it during the three frames.
    Ref<GameObject> ref(&go);
    for (int i = 0; i < 3; ++i) engine->Frame(1.0f / 60);
    // Removal is expected exactly when the source was not playing; the playing one must outlast
    // the same three frames.
    EXPECT_EQ(!ref, !playing);
    if (ref) engine->DestroyImmediate(ref.get());
  }
}

}  // namespace
}  // namespace bv::test
