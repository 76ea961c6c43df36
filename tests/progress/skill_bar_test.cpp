// The skill bar in Level1: lit buttons, pages opened by the player's level, the page keys, the
// teleport threshold and the fly layout.
#include "progress/skill_bar.h"
#include "platform/input/bindings.h"
#include "platform/input/virtual_controls.h"
#include "progress/onscreen_controls.h"
#include "unlock_fixture.h"

namespace bv::test {
namespace {

class SkillBarTest : public UnlockTest {
 protected:
  // Looked up afresh on each call, because Enter loads the level again and a reference kept from
  // before would point at the old scene's component.
  munculTdk& pages() { return *Obj("HUD/Controls").GetComponent<munculTdk>(); }
  bool Shown(const std::string& path) { return Obj("HUD/Controls/" + path).activeSelf(); }
  bool PageShown(int k) { return Shown("SkillBar/Page" + std::to_string(k)); }
  // The level reloads the record when it starts: what a test sets must be on file.
  void Enter() {
    record().Save();
    EnterLevel1();
  }
  // The key goes down and up with no frame between, so nothing is held while the frames run. A
  // test that reads GetButton has to hold the key itself.
  void Key(const std::string& k) {
    engine->input().SetKey(k, true);
    engine->input().SetKey(k, false);
    Frames(2);
  }
};

TEST_F(SkillBarTest, UnlockedSkillsStartLitAndLockedOnesShowTheirLock) {
  record().b3 = record().b57 = true;
  Enter();
  // The numbers fall on pages 1, 6 and 10: skill 57 lies on page (57 - 1) / 10 + 1 = 6 and skill
  // 100 on page 10.
  for (int n : {1, 3, 4, 57, 58, 100}) {
    SCOPED_TRACE(n);
    pages().ShowPage((n - 1) / 10 + 1);  // a hidden page's buttons wake when it shows
    Frames(1);
    bool unlocked = n == 3 || n == 57;
    EXPECT_EQ(Lit(n), unlocked);
    std::string page = "SkillBar/Page" + std::to_string((n - 1) / 10 + 1) + "/F" + std::to_string(n);
    EXPECT_EQ(Obj("HUD/Controls/" + page + "/Lock").activeSelf(), !unlocked);
    // Each button fires its own skill and shows the digit key of its slot.
    EXPECT_EQ(Obj("HUD/Controls/" + page).GetComponent<VirtualButton>()->buttonName, "F" + std::to_string(n));
    // The label is the last digit of the skill number: 57 shows 7, and the tenth slot, as with
    // 100, shows 0.
    EXPECT_EQ(Obj("HUD/Controls/" + page + "/Key").GetComponent<Text>()->text, std::to_string(n % 10));
  }
}

TEST_F(SkillBarTest, PagesOpenWithThePlayersLevel) {
  // Page k is open when k <= level, so level 4 opens pages 1 to 4 and locks 5 to 10. Level 12 is
  // past the last page and just opens all ten.
  for (int level : {1, 2, 4, 10, 12}) {
    SCOPED_TRACE(level);
    record().playerLevel = level;
    Enter();
    pages().munculNya();  // the selector's locks wake when it opens
    Frames(1);
    for (int k = 1; k <= 10; ++k) {
      EXPECT_EQ(pages().PageOpen(k), k <= level) << k;
      EXPECT_EQ(Shown("SkillBar/Selector/Pages/P" + std::to_string(k) + "/Lock"), k > level) << k;
    }
  }
}

TEST_F(SkillBarTest, PageKeysStepThroughTheOpenPagesAndTheDigitsFollow) {
  record().playerLevel = 3;
  Enter();
  ASSERT_EQ(pages().page(), 1);
  // With three pages open the steps wrap round: E on page 3 leads to 1 and Q on page 1 leads to 3.
  // Each entry starts from the page the one before reached.
  const std::vector<std::pair<std::string, int>> steps = {{"E", 2}, {"PageDown", 3}, {"E", 1},
                                                          {"Q", 3}, {"PageUp", 2},   {"Q", 1}};
  for (auto& [key, page] : steps) {
    SCOPED_TRACE(key);
    Key(key);
    EXPECT_EQ(pages().page(), page);
    EXPECT_EQ(InputLayer::Of(*engine).skillPage, page);
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(PageShown(k), k == page) << k;
    EXPECT_EQ(Obj("HUD/Controls/SkillBar/PageButton/Number").GetComponent<Text>()->text,
              std::to_string(page));
  }
  // On page 2 the digit 1 fires skill 11.
  Key("E");
  // Held over the frame because GetButton is read while the key is down.
  engine->input().SetKey("1", true);
  Frames(1);
  EXPECT_TRUE(engine->input().GetButton("F11"));
  EXPECT_FALSE(engine->input().GetButton("F1"));
  engine->input().SetKey("1", false);
}

TEST_F(SkillBarTest, ALockedPageStaysShutToKeysAndItsButton) {
  Enter();  // playerLevel 1
  // Only one page is open, so a step either way comes back to page 1.
  Key("E");
  Key("Q");
  EXPECT_EQ(pages().page(), 1);
  auto& p2 = *Obj("HUD/Controls/SkillBar/Selector/Pages/P2").GetComponent<Button>();
  EXPECT_FALSE(p2.interactable);
  // Press is called although the button is not interactable; the page must hold even then.
  p2.Press();
  Frames(1);
  EXPECT_EQ(pages().page(), 1);
  EXPECT_TRUE(PageShown(1));
}

TEST_F(SkillBarTest, ThePageButtonOpensTheSelectorAndAPageClosesIt) {
  record().playerLevel = 10;
  Enter();
  Obj("HUD/Controls/SkillBar/PageButton").GetComponent<Button>()->Press();
  Frames(1);
  EXPECT_TRUE(pages().muncul);
  EXPECT_TRUE(Shown("SkillBar/Selector/Pages"));
  EXPECT_FALSE(Shown("Touch/Charge"));
  Obj("HUD/Controls/SkillBar/Selector/Pages/P7").GetComponent<Button>()->Press();
  Frames(1);
  EXPECT_FALSE(pages().muncul);
  EXPECT_FALSE(Shown("SkillBar/Selector/Pages"));
  EXPECT_TRUE(PageShown(7));
  EXPECT_EQ(InputLayer::Of(*engine).skillPage, 7);
  EXPECT_TRUE(Shown("Touch/Charge"));
  EXPECT_GE(Plays("cring"), 1);
  EXPECT_GE(Plays("wus"), 1);
}

TEST_F(SkillBarTest, TheTeleportButtonComesAtFiveHundredPoints) {
  for (int score : {499, 500}) {
    SCOPED_TRACE(score);
    record().currentScore = score;
    Enter();
    bool teleport = score >= 500;
    EXPECT_EQ(Shown("Touch/Teleport"), teleport);
    // munculNya toggles the selector: the first call opens it and hides the button, the second
    // closes it and may bring the button back only from 500 points. No frame runs between, so the
    // change happens within the call.
    pages().munculNya();
    EXPECT_FALSE(Shown("Touch/Teleport"));
    pages().munculNya();
    EXPECT_EQ(Shown("Touch/Teleport"), teleport);
  }
}

TEST_F(SkillBarTest, StartingInTheFlyLayoutShowsOnlyTheFireButton) {
  record().flymode = true;
  // 600 points would show the teleport button in the normal layout, so its absence below comes
  // from the fly layout.
  record().currentScore = 600;
  Enter();
  EXPECT_TRUE(pages().clicked);
  EXPECT_TRUE(Shown("Touch/Fire"));
  EXPECT_FALSE(Shown("Touch/Jump"));
  EXPECT_FALSE(Shown("Touch/Charge"));
  EXPECT_FALSE(Shown("Touch/Teleport"));
  for (int k = 1; k <= 10; ++k) EXPECT_FALSE(PageShown(k)) << k;
  // Opening and closing the selector restores these buttons in the normal layout, and must not do
  // so here.
  pages().munculNya();
  pages().munculNya();
  EXPECT_FALSE(Shown("Touch/Charge"));
  EXPECT_FALSE(Shown("Touch/Teleport"));
  Key("E");
  for (int k = 1; k <= 10; ++k) EXPECT_FALSE(PageShown(k)) << "no pages in the fly layout";
}

TEST_F(SkillBarTest, FlyTwiceReturnsToPageOneWithTheSelectorAsBefore) {
  record().playerLevel = 5;
  Enter();
  // Leaves page 1 first, so that the return to page 1 shows.
  Key("E");
  ASSERT_TRUE(PageShown(2));
  bool open = pages().muncul;
  pages().tekanfly();
  EXPECT_TRUE(record().flymode);
  EXPECT_TRUE(Shown("Touch/Fire"));
  pages().tekanfly();
  EXPECT_FALSE(record().flymode);
  EXPECT_EQ(pages().muncul, open);
  EXPECT_TRUE(PageShown(1));
  for (int k = 2; k <= 10; ++k) EXPECT_FALSE(PageShown(k)) << k;
  EXPECT_TRUE(Shown("Touch/Jump"));
  EXPECT_TRUE(Shown("Touch/Charge"));
  EXPECT_FALSE(Shown("Touch/Fire"));
  EXPECT_FALSE(Saved().flymode) << "the fly layout is not saved by itself";
}

TEST_F(SkillBarTest, TheChargeButtonLightsWhileTheMagazineIsEmpty) {
  WriteControlsMode(engine->prefs(), ControlsMode::Shown);
  Enter();
  GameObject& charge = Obj("HUD/Controls/Touch/Charge");
  EXPECT_FALSE(charge.GetComponent<Button>()->interactable);
  // The flag is set directly in place of emptying the magazine; the button takes it up in the next
  // frame.
  record().btncharge = true;
  Frames(1);
  EXPECT_TRUE(charge.GetComponent<Button>()->interactable);
  EXPECT_TRUE(charge.GetComponent<Image>()->raycastTarget);
  record().btncharge = false;
  Frames(1);
  EXPECT_FALSE(charge.GetComponent<Button>()->interactable);
  EXPECT_FALSE(charge.GetComponent<Image>()->raycastTarget);
}

}  // namespace
}  // namespace bv::test
