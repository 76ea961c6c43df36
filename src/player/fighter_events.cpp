/*
 * Keeps the handler in the engine's statics, which own it: installing another destroys the
 * previous one, and lookups hand out a borrowed pointer.
 */
#include "player/fighter_events.h"

namespace bv {
namespace {

struct FighterEventsStatics {
  std::unique_ptr<FighterEvents> events;
};

}  // namespace

FighterEvents* FighterEvents::Of(Engine& engine) {
  return engine.Statics<FighterEventsStatics>().events.get();
}

void FighterEvents::Install(Engine& engine, std::unique_ptr<FighterEvents> events) {
  engine.Statics<FighterEventsStatics>().events = std::move(events);
}

}  // namespace bv
