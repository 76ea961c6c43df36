/*
 * Moves scores between the game and a web leaderboard. A download runs as a routine: it waits for
 * the HTTP request, parses the whole reply, stores the list and hands it to the display on the
 * same object. A successful upload starts a new download, so the shown list catches up with the
 * new entry. Uploads go through the instance in the engine's statics, while the display finds its
 * manager as a neighbouring component.
 */
#include "frontend/highscores.h"

#include <charconv>

#include "platform/net/client.h"
#include "platform/services/services.h"
#include "platform/services/url.h"
#include "platform/ui/graphics.h"
#include "progress/game_control.h"

namespace bv {
namespace {

struct HighscoresStatics {
  Ref<Highscores> instance;
};

std::string Base(Engine& engine) {
  std::string base = Services::Of(engine).settings().web.leaderboardBase;
  // Adds the slash that the URL builders rely on, so the setting may be written with or without
  // it. An empty base stays empty.
  if (!base.empty() && base.back() != '/') base += '/';
  return base;
}

}  // namespace

// Works through the text line by line and gives up on the first malformed line, so callers get the
// whole list or nothing. An empty text gives an empty list, not nullopt.
std::optional<std::vector<Highscore>> ParseHighscores(std::string_view text) {
  std::vector<Highscore> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // After the last line, start moves past text.size() to end the loop. In "Ann|120|x\nBob|7", 15
    // characters long, start goes from 0 to 10 to 16.
    start = end == std::string_view::npos ? text.size() + 1 : end + 1;
    if (line.empty()) continue;
    size_t bar = line.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    std::string_view scoreText = line.substr(bar + 1);
    // Cuts off any further fields: "120|x" becomes "120". Without a second bar, find returns npos
    // and the whole rest is kept.
    scoreText = scoreText.substr(0, scoreText.find('|'));
    // std::from_chars does not accept a leading plus sign, so it is removed here.
    if (!scoreText.empty() && scoreText[0] == '+') scoreText.remove_prefix(1);
    int score = 0;
    const char* last = scoreText.data() + scoreText.size();
    auto [ptr, ec] = std::from_chars(scoreText.data(), last, score);
    // The ptr check refuses trailing characters, so "12x" and "12.5" fail even though from_chars
    // reads the 12. A value too large for int fails through ec.
    if (scoreText.empty() || ec != std::errc() || ptr != last) return std::nullopt;
    out.push_back({std::string(line.substr(0, bar)), score});
  }
  return out;
}

// ---- Highscores ----

void Highscores::Describe(Fields<Highscores>& f) {
  f.Field("highscoreDisplay", &Highscores::highscoreDisplay)
      .Method("DownloadHighscores", &Highscores::DownloadHighscores);
}

Highscores* Highscores::instance() {
  Engine* e = Engine::TryCurrent();
  return e ? e->Statics<HighscoresStatics>().instance.get() : nullptr;
}

void Highscores::Awake() {
  auto& slot = engine().Statics<HighscoresStatics>().instance;
  if (slot && slot.get() != this) {
    engine().Destroy(&gameObject());
  } else {
    slot = this;
  }
  highscoreDisplay = GetComponent<DisplayHighscores>();
}

void Highscores::OnDestroy() {
  auto& slot = engine().Statics<HighscoresStatics>().instance;
  // Only the holder empties the slot; a removed later copy leaves it as it is.
  if (slot.get() == this) slot.reset();
}

std::string Highscores::UploadUrl(const std::string& username, int score) const {
  const auto& web = Services::Of(engine()).settings().web;
  // The name is escaped because it forms one path segment; a slash or space in it would otherwise
  // change the URL.
  return Base(engine()) + web.leaderboardWriteCode + "/add/" + UrlEscape(username) + "/" +
         std::to_string(score);
}

std::string Highscores::DownloadUrl() const {
  return Base(engine()) + Services::Of(engine()).settings().web.leaderboardReadCode + "/pipe/";
}

void Highscores::AddNewHighscore(const std::string& username, int score) {
  Highscores* self = instance();
  if (!self) {
    LogWarning("leaderboard: no leaderboard panel to upload through");
    return;
  }
  self->StartRoutine(self->UploadNewHighscore(username, score), "UploadNewHighscore");
}

void Highscores::DownloadHighscores() {
  StartRoutine(DownloadHighscoresFromDatabase(), "DownloadHighscoresFromDatabase");
}

// The name is taken by value so that the routine owns it while it waits; the caller's string may
// be gone by then.
Routine Highscores::UploadNewHighscore(std::string username, int score) {
  HttpRequestPtr request = Services::Of(engine()).http().Get(UploadUrl(username, score));
  HttpRequest* pending = request.get();  // the frame's local keeps it alive (see http.h)
  co_await WaitUntil{[pending] { return pending->done(); }};
  const HttpResult& r = pending->result();
  if (r.ok) {
    LogInfo("Upload Successful");
    DownloadHighscores();
  } else {
    LogInfo("Error uploading: " + r.error);
  }
}

Routine Highscores::DownloadHighscoresFromDatabase() {
  // Each download remembers its own number. If download 2 starts while 1 is pending, 1 finds 1 !=
  // 2 when it resumes and leaves without touching the list.
  const unsigned mine = ++downloadsStarted_;
  HttpRequestPtr request = Services::Of(engine()).http().Get(DownloadUrl());
  HttpRequest* pending = request.get();
  co_await WaitUntil{[pending] { return pending->done(); }};
  if (mine != downloadsStarted_) co_return;  // a later download is on its way
  const HttpResult& r = pending->result();
  // On a failed request or a bad reply, the previous list and the texts on screen stay as they
  // were.
  if (!r.ok) {
    LogInfo("Error Downloading: " + r.error);
    co_return;
  }
  auto list = ParseHighscores(r.text);
  if (!list) {
    LogWarning("leaderboard: a line of the list is not \"name|score\"; the list is not shown");
    co_return;
  }
  highscoresList = std::move(*list);
  if (!highscoreDisplay) highscoreDisplay = GetComponent<DisplayHighscores>();  // added after this woke
  if (highscoreDisplay) highscoreDisplay->OnHighscoresDownloaded(highscoresList);
}

// ---- DisplayHighscores ----

void DisplayHighscores::Describe(Fields<DisplayHighscores>& f) {
  f.Field("highscoreFields", &DisplayHighscores::highscoreFields)
      .Method("ayoUpdate", &DisplayHighscores::ayoUpdate)
      .Method("AddPoint", &DisplayHighscores::AddPoint);
}

void DisplayHighscores::Start() {
  // Display fields may be unset; such a rank is skipped and the numbering of the others does not
  // change.
  for (size_t i = 0; i < highscoreFields.size(); ++i)
    if (Text* t = highscoreFields[i].get()) t->text = std::to_string(i + 1) + ". Fetching...";
  highscoresManager = GetComponent<Highscores>();
}

// Both requests run side by side. When the upload succeeds it starts another download, which
// supersedes the first if that one is still pending. Without a progress record the uploaded score
// is 0.
void DisplayHighscores::ayoUpdate() {
  if (!highscoresManager) highscoresManager = GetComponent<Highscores>();
  if (highscoresManager) highscoresManager->DownloadHighscores();
  std::string name = NetworkClient::Of(engine()).nickName();
  GameControl* control = GameControl::control();
  Highscores::AddNewHighscore(name, control ? control->currentScore : 0);
}

void DisplayHighscores::OnHighscoresDownloaded(const std::vector<Highscore>& list) {
  for (size_t i = 0; i < highscoreFields.size(); ++i) {
    Text* t = highscoreFields[i].get();
    if (!t) continue;
    t->text = std::to_string(i + 1) + ". ";
    // Ranks beyond the list keep only their number: with two entries, the third text reads "3. ".
    // Entries beyond the available fields are not shown.
    if (i < list.size()) t->text += list[i].username + " - " + std::to_string(list[i].score);
  }
}

}  // namespace bv
