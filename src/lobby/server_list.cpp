/*
 * Keeps a list of servers, probes them at intervals while its panel is open, and shows each answer
 * in a row. Refresh matches the entries to the stored list, ProbeAll starts the probes, Update
 * collects results, and BuildRows redraws when the visible text has changed. Setting nextProbe_ to
 * 0 and clearing rowsShown_ is how the other methods ask the next open Update for a new round and
 * new rows. A pressed row finds its list and calls UseServer.
 */
#include "lobby/server_list.h"

#include "lobby/lobby_ops.h"
#include "lobby/server_setting.h"
#include "platform/core/dump.h"
#include "platform/net/client.h"
#include "platform/ui/controls.h"

namespace bv {
namespace {

constexpr uint32_t kProbeTimeoutMs = 1500;

std::string Shown(const std::string& address) { return address.empty() ? "This machine" : address; }

// The empty address stands for this machine throughout the list; only here does it become a real
// host and port for the probe.
std::string ProbeAddress(const std::string& address) {
  return address.empty() ? "127.0.0.1:" + std::to_string(net::kDefaultPort) : address;
}

// Reads the last stored result, so a row keeps its figures while a newer probe is still running.
std::string InfoText(const ServerList::Entry& e) {
  if (!e.probed) return "asking ...";
  if (!e.last.answered) return e.address.empty() ? "not running: starts with the game" : "no answer";
  return std::to_string(e.last.playersOnline) + " online · " + std::to_string(e.last.roundTripMs) + " ms";
}

}  // namespace

void ServerList::Describe(Fields<ServerList>& f) {
  f.Field("panel", &ServerList::panel)
      .Field("rowHolder", &ServerList::rowHolder)
      .Field("addressField", &ServerList::addressField)
      .Field("currentText", &ServerList::currentText)
      .Field("noticeText", &ServerList::noticeText)
      .Field("probeSeconds", &ServerList::probeSeconds)
      .Field("rowSpacing", &ServerList::rowSpacing)
      .Method("OpenServers", &ServerList::OpenServers)
      .Method("CloseServers", &ServerList::CloseServers)
      .Method("AddServer", &ServerList::AddServer);
}

std::string ServerList::InUse() const { return NetworkClient::Of(engine()).settings().server; }

void ServerList::Refresh() {
  // The empty first element puts this machine at the top, whatever is stored.
  std::vector<std::string> want{""};
  for (auto& s : lobby::ListedServers(engine().prefs())) want.push_back(s);
  std::vector<std::unique_ptr<Entry>> next;
  for (auto& address : want) {
    std::unique_ptr<Entry> kept;
    // Entries are moved over by address, so a running probe and the last answer survive a refresh.
    // Moving leaves a null behind, hence the check on `e`; an address listed twice gets a fresh
    // entry the second time. Entries no longer wanted go with the old vector.
    for (auto& e : entries_)
      if (e && e->address == address) kept = std::move(e);
    if (!kept) {
      kept = std::make_unique<Entry>();
      kept->address = address;
    }
    next.push_back(std::move(kept));
  }
  entries_ = std::move(next);
}

void ServerList::ProbeAll() {
  std::string version = lobby::ApplicationVersion(engine());
  // A probe still running is left to finish. One that cannot start has its result taken at once,
  // because Update polls running probes only and the row would otherwise stay at "asking ...".
  for (auto& e : entries_)
    if (!e->probe.running() && !e->probe.Start(ProbeAddress(e->address), version, kProbeTimeoutMs)) {
      e->last = e->probe.result();
      e->probed = true;
    }
}

void ServerList::Update() {
  if (currentText) {
    NetworkClient& n = NetworkClient::Of(engine());
    std::string line = "Server: " + Shown(InUse());
    if (uint32_t ms = n.roundTripMs()) line += " · " + std::to_string(ms) + " ms";
    currentText->text = line;
  }
  // The server line above is kept current even with the panel closed; polling, probing and rows
  // stop here.
  if (!panel || !panel->activeSelf()) return;
  for (auto& e : entries_)
    if (e->probe.running() && e->probe.Poll()) {
      e->last = e->probe.result();
      e->probed = true;
    }
  // Unscaled time keeps the probes coming when game time is slowed or stopped. Finished probes
  // were collected above, before ProbeAll can restart them.
  double now = engine().time().unscaledTime;
  if (now >= nextProbe_) {
    nextProbe_ = now + probeSeconds;
    Refresh();
    ProbeAll();
  }
  BuildRows();
}

void ServerList::BuildRows() {
  std::string key = InUse() + "\n";
  for (auto& e : entries_) key += e->address + "|" + InfoText(*e) + "\n";
  // Rebuilding only on a changed key spares the rows from being destroyed and recreated every
  // frame. The server in use is in the key, so switching moves the mark too.
  if (key == rowsShown_ || !rowHolder) return;
  rowsShown_ = key;
  for (Transform* row : rowHolder->children()) engine().Destroy(&row->gameObject());
  float y = 0;
  for (auto& e : entries_) {
    GameObject* row = engine().Instantiate("ServerRow", {}, 0, rowHolder.get());
    if (!row) return;
    if (auto* c = row->GetComponentInChildren<ServerRowController>(true)) c->address = e->address;
    Transform& t = row->transform();
    if (Transform* a = t.Find("Address"))
      if (Text* text = a->gameObject().GetComponent<Text>()) text->text = Shown(e->address);
    if (Transform* i = t.Find("Info"))
      if (Text* text = i->gameObject().GetComponent<Text>()) text->text = InfoText(*e);
    if (Transform* u = t.Find("InUse")) u->gameObject().SetActive(e->address == InUse());
    if (RectTransform* rt = row->GetComponent<RectTransform>()) {
      // Rows stack downwards: with a height of 40 and a spacing of 8 they sit at 0, -48 and -96.
      rt->anchoredPosition.y = -y;
      y += rt->sizeDelta.y + rowSpacing;
    }
  }
}

void ServerList::OpenServers() {
  if (panel) panel->SetActive(true);
  if (noticeText) noticeText->text.clear();
  nextProbe_ = 0;
  // A built key has at least a newline, so an empty one differs from it and forces new rows.
  rowsShown_.clear();
}

void ServerList::CloseServers() {
  if (panel) panel->SetActive(false);
}

void ServerList::AddServer() {
  std::string typed = addressField ? addressField->text() : std::string();
  // An empty reply means the address is accepted. On a refusal the field keeps its text, so the
  // player can correct it.
  if (std::string bad = lobby::CheckServerAddress(typed); !bad.empty()) {
    if (noticeText) noticeText->text = "Not a server address: " + bad + ".";
    return;
  }
  if (addressField) addressField->SetText("");
  UseServer(typed);
}

void ServerList::UseServer(const std::string& address) {
  if (noticeText) noticeText->text.clear();
  lobby::SwitchServer(engine(), address);
  // Follows the switch so that the entries are matched against the list as stored afterwards.
  Refresh();
  nextProbe_ = 0;
  rowsShown_.clear();
}

void ServerList::OnDestroy() { entries_.clear(); }

void ServerList::Dump(DumpWriter& out) const {
  nlohmann::json rows = nlohmann::json::array();
  for (auto& e : entries_)
    rows.push_back(
        {{"address", e->address}, {"answered", e->last.answered}, {"online", e->last.playersOnline}});
  out.Set("inUse", InUse()).Set("servers", rows);
}

void ServerRowController::Describe(Fields<ServerRowController>& f) {
  f.Field("address", &ServerRowController::address).Method("Use", &ServerRowController::Use);
}

void ServerRowController::Use() {
  // Searches upwards first, so a row reaches the list that holds it even if the scene has several;
  // the scene-wide search is the fallback. UseServer leaves the rebuilding of rows to a later
  // Update, so it does not destroy the pressed row, whose address it holds by reference.
  for (Transform* t = &transform(); t; t = t->parent())
    if (auto* list = t->gameObject().GetComponent<ServerList>()) return list->UseServer(address);
  if (auto* list = engine().FindObjectOfType<ServerList>()) list->UseServer(address);
}

}  // namespace bv
