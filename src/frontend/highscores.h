// The web leaderboard panel: Highscores talks to the service (upload one entry, download the
// list), DisplayHighscores on the same object shows the list in one text per rank.
//
// Upload: GET base + write code + "/add/" + escaped name + "/" + score.
// Download: GET base + read code + "/pipe/", answered by lines "name|score|..." in rank order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace bv {

class Text;
class DisplayHighscores;

struct Highscore {
  std::string username;
  int score = 0;
};

// Splits at line feeds (empty lines dropped); each line's first field is the name as received, the
// second a whole number. Nullopt when a line has no "|" or its score is not a whole number.
std::optional<std::vector<Highscore>> ParseHighscores(std::string_view text);

class Highscores : public Behaviour {
  BV_BEHAVIOUR(Highscores)
 public:
  Ref<DisplayHighscores> highscoreDisplay;
  std::vector<Highscore> highscoresList;  // the last download

  static void Describe(Fields<Highscores>& f);
  static Highscores* instance();

  void Awake() override;  // the first one is the instance; a later one removes its object
  void OnDestroy() override;

  // Uploads one entry through the instance; logged and dropped when there is none.
  static void AddNewHighscore(const std::string& username, int score);
  void DownloadHighscores();

  std::string UploadUrl(const std::string& username, int score) const;
  std::string DownloadUrl() const;

 private:
  Routine UploadNewHighscore(std::string username, int score);
  Routine DownloadHighscoresFromDatabase();

  // Downloads may finish out of order; only the newest one started is shown.
  unsigned downloadsStarted_ = 0;
};

class DisplayHighscores : public Behaviour {
  BV_BEHAVIOUR(DisplayHighscores)
 public:
  std::vector<Ref<Text>> highscoreFields;
  Ref<Highscores> highscoresManager;

  static void Describe(Fields<DisplayHighscores>& f);

  void Start() override;  // every rank reads "N. Fetching..."
  void ayoUpdate();       // download, then upload the player's score
  void AddPoint() {}
  void OnHighscoresDownloaded(const std::vector<Highscore>& list);
};

}  // namespace bv
