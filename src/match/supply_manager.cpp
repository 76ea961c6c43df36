/*
 * Drops crates on all clients of a room from a timer that the master runs. Awake registers the
 * DropSupply call, Start collects the landing points, and the master's Update draws points and
 * kinds and sends them out. The draws are made once and sent, so clients need not share a random
 * state. Each receiver checks the call in AcceptDrop before DropSupply makes its own crates.
 */
#include "match/supply_manager.h"

#include <cmath>
#include <string>

#include "match/supply_drops.h"
#include "platform/core/dump.h"

namespace bv {

void SupplyManager::Describe(Fields<SupplyManager>& f) {
  f.Field("SupplyDropParents", &SupplyManager::SupplyDropParents)
      .Field("SupplyList", &SupplyManager::SupplyList)
      .Field("DropRate", &SupplyManager::DropRate)
      .Field("NextDrop", &SupplyManager::NextDrop)
      .Field("DropAmount", &SupplyManager::DropAmount);
}

void SupplyManager::Awake() {
  if (NetworkView* v = view())
    v->RegisterRpcFn<std::vector<Vec2>, std::vector<int>>(
        "DropSupply", this, [this](std::vector<Vec2> positions, std::vector<int> indexes) {
          if (AcceptDrop(view()->rpcSender(), positions.size())) DropSupply(positions, indexes);
        });
  else
    engine().log().Write(LogLevel::Error,
                         "SupplyManager on '" + gameObject().Path() + "' has no NetworkView");
}

void SupplyManager::Start() {
  SupplyDropPositions.clear();
  // With no parent the list stays empty, and drops then carry no points and make no crates.
  if (!SupplyDropParents) return;
  for (Transform* child : SupplyDropParents->children())
    SupplyDropPositions.push_back(child->position().xy());
}

void SupplyManager::Update() {
  NetworkView* v = view();
  // TakeDueDrop comes last because it moves NextDrop on when it returns true. Other clients never
  // get that far, so one that becomes master after NextDrop has passed drops at once.
  if (!v || !net().isMasterClient() || !TakeDueDrop(engine().time().time)) return;
  // The master's crates are made when the call comes back to it, through the same checks as
  // everyone's, and not here.
  v->Rpc("DropSupply", RpcTarget::AllViaServer, GetSupplyRandomDropPoints(DropAmount),
         GetSupplyRandomIndex(DropAmount));
}

std::vector<Vec2> SupplyManager::GetSupplyRandomDropPoints(int dropAmount) {
  return PickDropPoints(SupplyDropPositions, dropAmount, engine().random());
}

std::vector<int> SupplyManager::GetSupplyRandomIndex(int dropAmount) {
  return PickSupplyIndexes(static_cast<int>(SupplyList.size()), dropAmount, engine().random());
}

bool SupplyManager::TakeDueDrop(double now) {
  if (!(now > NextDrop)) return false;
  // Counted from now and not from the old NextDrop: with a DropRate of 15, a drop due at 30 but
  // taken at 42 is followed by one after 57, and missed drops are not made up.
  NextDrop = static_cast<float>(now + DropRate);
  return true;
}

// Only the master drops crates, DropAmount at a time, and only so many of them lie about at once:
// anyone else's call, or a flood of them, would fill every client with crates.
bool SupplyManager::AcceptDrop(PlayerRef sender, size_t points) {
  const char* why = nullptr;
  // References to crates that are gone read as empty; removing them first makes live_.size() the
  // number still lying about.
  std::erase_if(live_, [](const Ref<GameObject>& c) { return !c; });
  // The max with 0 keeps a negative DropAmount from becoming a huge size_t. The last test counts
  // the crates already there, not the new ones, so an accepted drop can carry the total past the
  // bound by up to DropAmount - 1.
  if (sender != net().masterClient())
    why = "not from the master client";
  else if (points > static_cast<size_t>(std::max(0, DropAmount)))
    why = "more crates than a drop holds";
  else if (live_.size() >= static_cast<size_t>(std::max(0, DropAmount)) * kDropsLyingAbout)
    why = "too many crates lying about";
  if (why) {
    engine().log().Write(LogLevel::Warning,
                         "DropSupply from player " + std::to_string(sender.actor) + " dropped: " + why);
    return false;
  }
  return true;
}

void SupplyManager::DropSupply(const std::vector<Vec2>& positions, const std::vector<int>& supplyIndexes) {
  if (positions.size() != supplyIndexes.size())
    engine().log().Write(LogLevel::Warning, "DropSupply: " + std::to_string(positions.size()) +
                                                " points but " + std::to_string(supplyIndexes.size()) +
                                                " kinds");
  // Unequal lists are logged but still used as far as both reach: 3 points with 2 kinds make two
  // crates.
  size_t n = std::min(positions.size(), supplyIndexes.size());
  for (size_t i = 0; i < n; ++i) {
    int k = supplyIndexes[i];
    Vec2 p = positions[i];
    // Both values arrive over the network. A kind out of range would index past SupplyList, so
    // that crate is skipped and the others are still made.
    if (k < 0 || k >= static_cast<int>(SupplyList.size()) || !std::isfinite(p.x) || !std::isfinite(p.y)) {
      engine().log().Write(LogLevel::Warning, "DropSupply: crate " + std::to_string(i) + " dropped (kind " +
                                                  std::to_string(k) + " or its point is not valid)");
      continue;
    }
    if (GameObject* crate = engine().Instantiate(SupplyList[static_cast<size_t>(k)], Vec3(p))) {
      // drops_ counts the crates made, for the dump; live_ holds the ones AcceptDrop weighs.
      ++drops_;
      live_.emplace_back(crate);
    }
  }
}

void SupplyManager::Dump(DumpWriter& out) const {
  out.Set("NextDrop", NextDrop)
      .Set("dropPoints", static_cast<int>(SupplyDropPositions.size()))
      .Set("cratesMade", drops_);
}

}  // namespace bv
