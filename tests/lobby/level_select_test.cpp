/*
 * Checks what the level screen shows for a given playerLevel: which buttons can be pressed, and
 * whether the notice or the main panel is up. Each case builds its objects from nothing, runs one
 * frame so the components can act, reads the result and destroys the objects again. The last test
 * follows typed text from an input field to a label.
 */
#include "level/level_flow_panel.h"
#include "lobby/level_notice.h"
#include "platform/ui/controls.h"
#include "progress/game_control.h"
#include "road_fixture.h"

namespace bv::test {
namespace {

// Adds nothing to RecordTest; it gives these tests a suite name of their own.
class LevelSelectTest : public RecordTest {};

TEST_F(LevelSelectTest, LevelButtonsOpenWithThePlayersLevel) {
  const struct {
    int playerLevel;
    int highestOpen;
  } cases[] = {{1, 1}, {4, 4}, {10, 10}, {11, 10}, {0, 1}};
  // Level 11, reached by finishing level 10, opens the same ten buttons as 10, and level 0 opens
  // no more than level 1 does.
  for (auto& c : cases) {
    SCOPED_TRACE(c.playerLevel);
    record->playerLevel = c.playerLevel;
    Json menu = {{"type", "menupenyala"}}, children = Json::array();
    for (int k = 1; k <= 10; ++k) {
      std::string b = "b" + std::to_string(k);
      menu[b] = {{"ref", b}};
      // b1 starts closed to see that the panel leaves it alone.
      children.push_back({{"name", b}, {"components", {{{"type", "Button"}, {"interactable", k != 1}}}}});
    }
    engine->content().AddTemplate("Panel", {{"components", {menu}}, {"children", children}});
    GameObject& panel = *engine->Instantiate("Panel");
    Button* buttons[10];
    // Children keep the order they were pushed in, so index k holds the button of level k + 1.
    for (int k = 0; k < 10; ++k)
      buttons[k] = panel.transform().GetChild(k)->gameObject().GetComponent<Button>();
    auto& menuPanel = *panel.GetComponent<menupenyala>();
    Frames(1);
    EXPECT_FALSE(buttons[0]->interactable);
    // With playerLevel 4, buttons[3] must stay open and buttons[4] must have been closed, since b2
    // to b10 all start open.
    for (int k = 2; k <= 10; ++k)
      EXPECT_EQ(buttons[k - 1]->interactable, k <= c.highestOpen) << "level " << k;
    ASSERT_TRUE(engine->CallMethod(menuPanel, "AyoAktivkan"));
    EXPECT_TRUE(buttons[0]->interactable);
    engine->Destroy(&panel);
    Frames(1);
  }
}

TEST_F(LevelSelectTest, NoticeShowsWhileTheLevelIsTooLow) {
  const struct {
    int playerLevel, isian;
    bool notice;
  } cases[] = {{2, 3, true}, {3, 3, false}, {4, 3, false}};
  for (auto& c : cases) {
    record->playerLevel = c.playerLevel;
    GameObject& screen = engine->CreateObject("Screen");
    GameObject& notice = engine->CreateObject("Notice", &screen.transform());
    GameObject& main = engine->CreateObject("Main", &screen.transform());
    // Both panels start in the opposite state to the expected one, so a check that did nothing
    // would fail.
    notice.SetActive(!c.notice);
    main.SetActive(c.notice);
    auto& check = screen.AddComponent<ceklevelbrapa>();
    check.isian = c.isian;
    check.panelnya = &notice;
    check.panelutama = &main;
    Frames(1);
    EXPECT_EQ(notice.activeSelf(), c.notice) << c.playerLevel;
    EXPECT_EQ(main.activeSelf(), !c.notice) << c.playerLevel;
    engine->Destroy(&screen);
    Frames(1);
  }
}

TEST_F(LevelSelectTest, TypedLineShowsInLowerCase) {
  GameObject& canvas = engine->CreateObject("Canvas");
  canvas.AddComponent<UICanvas>();
  GameObject& label = engine->CreateObject("Label", &canvas.transform());
  label.AddComponent<RectTransform>();
  Text& text = label.AddComponent<Text>();
  GameObject& entry = engine->CreateObject("Entry", &canvas.transform());
  entry.AddComponent<RectTransform>();
  InputField& field = entry.AddComponent<InputField>();
  entry.AddComponent<masihbelum>().inilah = &text;
  Frames(1);
  field.ActivateInputField();
  field.Type("Hello THERE");
  field.DeactivateInputField();
  // No frame runs after the typing, so the label has to be up to date by the time the field is
  // deactivated.
  EXPECT_EQ(text.text, "hello there");
}

}  // namespace
}  // namespace bv::test
