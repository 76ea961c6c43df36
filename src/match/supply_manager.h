// Supply drops: while this client is the room's master client it picks drop points and crate kinds
// every DropRate seconds and announces them with "DropSupply"; every client then makes the same
// crates, as its own local objects, at the same points.
#pragma once

#include <vector>

#include "platform/core/engine.h"
#include "platform/net/net_behaviour.h"

namespace bv {

class SupplyManager : public NetBehaviour {
  BV_BEHAVIOUR(SupplyManager)
 public:
  Ref<Transform> SupplyDropParents;
  std::vector<Vec2> SupplyDropPositions;
  std::vector<TemplateRef> SupplyList;
  float DropRate = 5;
  float NextDrop = 0;
  int DropAmount = 3;

  static void Describe(Fields<SupplyManager>& f);

  void Awake() override;
  void Start() override;
  void Update() override;
  void Dump(DumpWriter& out) const override;

  std::vector<Vec2> GetSupplyRandomDropPoints(int dropAmount);
  std::vector<int> GetSupplyRandomIndex(int dropAmount);
  // Whether a drop is due at game time `now`; when it is, the next one is scheduled.
  bool TakeDueDrop(double now);
  // Makes the announced crates here. Indexes outside SupplyList are dropped with a log line.
  void DropSupply(const std::vector<Vec2>& positions, const std::vector<int>& supplyIndexes);

  int dropsMade() const { return drops_; }

 private:
  bool AcceptDrop(PlayerRef sender, size_t points);
  int drops_ = 0;
  // Crates live for seconds and drops come every few: eight drops' worth is far more than lie about.
  static constexpr size_t kDropsLyingAbout = 8;
  std::vector<Ref<GameObject>> live_;
};

}  // namespace bv
