// Argument-less sound methods that animation events and controls call by name; each forwards one
// fixed name to the sound table.
#pragma once

#include <array>
#include <string_view>

#include "platform/core/engine.h"

namespace bv {

class AudioEffek : public Behaviour {
  BV_BEHAVIOUR(AudioEffek)
 public:
  static void Describe(Fields<AudioEffek>& f);

  // Every method with the sound it plays and how, in the order they are registered.
  enum class Op { PlaySound, PlayBgm, StopBgm };
  struct Entry {
    const char* method;
    std::string_view sound;
    Op op;
    void (AudioEffek::*fn)();
  };
  static constexpr int kEntryCount = 53;
  static const std::array<Entry, kEntryCount> kEntries;

  void aura();
  void sken();
  void palu();
  void fly();
  void aurastop();
  void powers();
  void bom();
  void roar();
  void swing();
  void asap();
  void rasengan();
  void mefek2();
  void mengerikan();
  void slash();
  void kaki();
  void zhurt();
  void zdeath();
  void aznaga();
  void aznagamerah();
  void swords();
  void fart4();
  void pasir();
  void potion();
  void fire();
  void ice();
  void retak1();
  void retak2();
  void jumpp();
  void sinra();
  void kuro();
  void wink();
  void evil();
  void waves1();
  void waves2();
  void waves3();
  void hitt();
  void snakes();
  void elect();
  void bigneji();
  void nejiwind();
  void buble();
  void gun();
  void swing2();
  void welect();
  void mudi();
  void ice2();
  void spell();
  void spertipedang();
  void flap();
  void eagle();
  void woy();
  void shots();
  void splash();

 private:
  static void Send(Op op, std::string_view sound);
};

}  // namespace bv
