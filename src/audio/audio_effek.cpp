/*
 * Turns parameterless calls into requests to the sound table. A method is looked up by its
 * registered name, and its body hands one operation and one fixed sound name to Send, which finds
 * the current engine's AudioManager and passes the request on. The entry table lists the same
 * pairs as data and supplies the names and method pointers that Describe registers. No state is
 * kept here, so what is playing is known only to the AudioManager and its channels.
 */
#include "audio/audio_effek.h"

#include <iterator>

#include "audio/audio_manager.h"

namespace bv {

namespace {

using Op = AudioEffek::Op;
// Each row repeats what the method of the same name does further down, so a change to a sound or
// operation has to be made in both places. The first column is the name used for registration and
// the second is the name looked up in the sound table, and they often differ: "zhurt" plays "hurt"
// and "gun" plays "gunshot". The methods don't read this table, so editing a row alone leaves the
// sound that is heard unchanged.
constexpr AudioEffek::Entry kEntryList[] = {
    {"aura", "aura", Op::PlayBgm, &AudioEffek::aura},
    {"sken", "sken", Op::PlayBgm, &AudioEffek::sken},
    {"palu", "palu", Op::PlayBgm, &AudioEffek::palu},
    {"fly", "fly", Op::PlayBgm, &AudioEffek::fly},
    {"aurastop", "aura", Op::StopBgm, &AudioEffek::aurastop},
    {"powers", "power", Op::PlaySound, &AudioEffek::powers},
    {"bom", "bom", Op::PlaySound, &AudioEffek::bom},
    {"roar", "roar", Op::PlaySound, &AudioEffek::roar},
    {"swing", "swing", Op::PlaySound, &AudioEffek::swing},
    {"asap", "asap", Op::PlaySound, &AudioEffek::asap},
    {"rasengan", "rasen", Op::PlaySound, &AudioEffek::rasengan},
    {"mefek2", "chidori", Op::PlaySound, &AudioEffek::mefek2},
    {"mengerikan", "mengerikan", Op::PlaySound, &AudioEffek::mengerikan},
    {"slash", "slash", Op::PlaySound, &AudioEffek::slash},
    {"kaki", "kaki", Op::PlaySound, &AudioEffek::kaki},
    {"zhurt", "hurt", Op::PlaySound, &AudioEffek::zhurt},
    {"zdeath", "death", Op::PlaySound, &AudioEffek::zdeath},
    {"aznaga", "naga", Op::PlaySound, &AudioEffek::aznaga},
    {"aznagamerah", "nagam", Op::PlaySound, &AudioEffek::aznagamerah},
    {"swords", "swords", Op::PlaySound, &AudioEffek::swords},
    {"fart4", "fart4", Op::PlaySound, &AudioEffek::fart4},
    {"pasir", "pasir", Op::PlaySound, &AudioEffek::pasir},
    {"potion", "potion", Op::PlaySound, &AudioEffek::potion},
    {"fire", "fire", Op::PlaySound, &AudioEffek::fire},
    {"ice", "ice", Op::PlaySound, &AudioEffek::ice},
    {"retak1", "retak1", Op::PlaySound, &AudioEffek::retak1},
    {"retak2", "retak2", Op::PlaySound, &AudioEffek::retak2},
    {"jumpp", "jumpp", Op::PlaySound, &AudioEffek::jumpp},
    {"sinra", "sinra", Op::PlaySound, &AudioEffek::sinra},
    {"kuro", "kurogane", Op::PlaySound, &AudioEffek::kuro},
    {"wink", "wink", Op::PlaySound, &AudioEffek::wink},
    {"evil", "evil", Op::PlaySound, &AudioEffek::evil},
    {"waves1", "waves1", Op::PlaySound, &AudioEffek::waves1},
    {"waves2", "waves2", Op::PlaySound, &AudioEffek::waves2},
    {"waves3", "waves3", Op::PlaySound, &AudioEffek::waves3},
    {"hitt", "hitt", Op::PlaySound, &AudioEffek::hitt},
    {"snakes", "snakes", Op::PlaySound, &AudioEffek::snakes},
    {"elect", "electric", Op::PlaySound, &AudioEffek::elect},
    {"bigneji", "bigneji", Op::PlaySound, &AudioEffek::bigneji},
    {"nejiwind", "wind", Op::PlaySound, &AudioEffek::nejiwind},
    {"buble", "buble", Op::PlaySound, &AudioEffek::buble},
    {"gun", "gunshot", Op::PlaySound, &AudioEffek::gun},
    {"swing2", "swing", Op::PlaySound, &AudioEffek::swing2},
    {"welect", "welect", Op::PlaySound, &AudioEffek::welect},
    {"mudi", "mudi", Op::PlaySound, &AudioEffek::mudi},
    {"ice2", "ice2", Op::PlaySound, &AudioEffek::ice2},
    {"spell", "spell", Op::PlaySound, &AudioEffek::spell},
    {"spertipedang", "spertipedang", Op::PlaySound, &AudioEffek::spertipedang},
    {"flap", "flap", Op::PlaySound, &AudioEffek::flap},
    {"eagle", "eagle", Op::PlaySound, &AudioEffek::eagle},
    {"woy", "woy", Op::PlaySound, &AudioEffek::woy},
    {"shots", "shots", Op::PlaySound, &AudioEffek::shots},
    {"splash", "splash", Op::PlaySound, &AudioEffek::splash},
};
// Compares the row count with the constant from the header, so adding or dropping a row without
// updating kEntryCount stops the build. It checks the count only: a row with the wrong sound or
// the wrong method pointer still compiles.
static_assert(std::size(kEntryList) == AudioEffek::kEntryCount, "one entry per sound method");

}  // namespace

// Built from constants alone, so the table is filled before any dynamic initialiser runs and can
// be read during start-up. Row order is kept from the list above.
const std::array<AudioEffek::Entry, AudioEffek::kEntryCount> AudioEffek::kEntries = std::to_array(kEntryList);

// Registration walks the table, so a new method becomes callable by name once it has a row; a
// declaration and a body are not enough.
void AudioEffek::Describe(Fields<AudioEffek>& f) {
  // Only the name and the pointer are used here. The sound and operation columns have no part in
  // the call, because the method behind the pointer carries its own copies.
  for (const Entry& e : kEntries) f.Method(e.method, e.fn);
}

// No table (a template used outside the game's scenes) plays nothing rather than crashing.
void AudioEffek::Send(Op op, std::string_view sound) {
  // Looked up again on each call instead of being cached, so a table that wakes later is picked up
  // and one that has gone is not used through an old pointer.
  AudioManager* table = AudioManager::instance();
  if (!table) return;
  // The operation decides which list the name is searched in: PlaySound goes to the sound list,
  // the other two go to the music list. The same name may therefore stand in both lists without a
  // clash.
  switch (op) {
    case Op::PlaySound:
      table->PlaySound(sound);
      break;
    case Op::PlayBgm:
      table->PlayBgm(sound);
      break;
    case Op::StopBgm:
      table->StopBgm(sound);
      break;
  }
}

// This method and the next three share the single music channel, so starting one replaces another:
// fly() after aura() leaves only "fly" on the channel, provided the music list has that name.
void AudioEffek::aura() { Send(Op::PlayBgm, "aura"); }
void AudioEffek::sken() { Send(Op::PlayBgm, "sken"); }
void AudioEffek::palu() { Send(Op::PlayBgm, "palu"); }
void AudioEffek::fly() { Send(Op::PlayBgm, "fly"); }
// Passes "aura", not its own name. The stop acts on the shared music channel, so it also ends
// "sken", "palu" or "fly" if one of those is playing there.
void AudioEffek::aurastop() { Send(Op::StopBgm, "aura"); }
// From here on the methods use the sound list, where an entry has a channel of its own, so
// different sounds can overlap while a repeated one restarts.
void AudioEffek::powers() { Send(Op::PlaySound, "power"); }
void AudioEffek::bom() { Send(Op::PlaySound, "bom"); }
void AudioEffek::roar() { Send(Op::PlaySound, "roar"); }
void AudioEffek::swing() { Send(Op::PlaySound, "swing"); }
void AudioEffek::asap() { Send(Op::PlaySound, "asap"); }
void AudioEffek::rasengan() { Send(Op::PlaySound, "rasen"); }
// The method name gives no hint of the sound here; the entry that must exist in the sound list is
// "chidori".
void AudioEffek::mefek2() { Send(Op::PlaySound, "chidori"); }
void AudioEffek::mengerikan() { Send(Op::PlaySound, "mengerikan"); }
void AudioEffek::slash() { Send(Op::PlaySound, "slash"); }
void AudioEffek::kaki() { Send(Op::PlaySound, "kaki"); }
void AudioEffek::zhurt() { Send(Op::PlaySound, "hurt"); }
void AudioEffek::zdeath() { Send(Op::PlaySound, "death"); }
void AudioEffek::aznaga() { Send(Op::PlaySound, "naga"); }
void AudioEffek::aznagamerah() { Send(Op::PlaySound, "nagam"); }
void AudioEffek::swords() { Send(Op::PlaySound, "swords"); }
void AudioEffek::fart4() { Send(Op::PlaySound, "fart4"); }
void AudioEffek::pasir() { Send(Op::PlaySound, "pasir"); }
void AudioEffek::potion() { Send(Op::PlaySound, "potion"); }
void AudioEffek::fire() { Send(Op::PlaySound, "fire"); }
void AudioEffek::ice() { Send(Op::PlaySound, "ice"); }
void AudioEffek::retak1() { Send(Op::PlaySound, "retak1"); }
void AudioEffek::retak2() { Send(Op::PlaySound, "retak2"); }
void AudioEffek::jumpp() { Send(Op::PlaySound, "jumpp"); }
void AudioEffek::sinra() { Send(Op::PlaySound, "sinra"); }
void AudioEffek::kuro() { Send(Op::PlaySound, "kurogane"); }
void AudioEffek::wink() { Send(Op::PlaySound, "wink"); }
void AudioEffek::evil() { Send(Op::PlaySound, "evil"); }
void AudioEffek::waves1() { Send(Op::PlaySound, "waves1"); }
void AudioEffek::waves2() { Send(Op::PlaySound, "waves2"); }
void AudioEffek::waves3() { Send(Op::PlaySound, "waves3"); }
void AudioEffek::hitt() { Send(Op::PlaySound, "hitt"); }
void AudioEffek::snakes() { Send(Op::PlaySound, "snakes"); }
void AudioEffek::elect() { Send(Op::PlaySound, "electric"); }
void AudioEffek::bigneji() { Send(Op::PlaySound, "bigneji"); }
void AudioEffek::nejiwind() { Send(Op::PlaySound, "wind"); }
void AudioEffek::buble() { Send(Op::PlaySound, "buble"); }
void AudioEffek::gun() { Send(Op::PlaySound, "gunshot"); }
// Uses the same entry as swing(), hence the same channel: calling one while the other is still
// sounding restarts it instead of layering a second swing.
void AudioEffek::swing2() { Send(Op::PlaySound, "swing"); }
void AudioEffek::welect() { Send(Op::PlaySound, "welect"); }
void AudioEffek::mudi() { Send(Op::PlaySound, "mudi"); }
void AudioEffek::ice2() { Send(Op::PlaySound, "ice2"); }
void AudioEffek::spell() { Send(Op::PlaySound, "spell"); }
void AudioEffek::spertipedang() { Send(Op::PlaySound, "spertipedang"); }
void AudioEffek::flap() { Send(Op::PlaySound, "flap"); }
void AudioEffek::eagle() { Send(Op::PlaySound, "eagle"); }
void AudioEffek::woy() { Send(Op::PlaySound, "woy"); }
void AudioEffek::shots() { Send(Op::PlaySound, "shots"); }
void AudioEffek::splash() { Send(Op::PlaySound, "splash"); }

}  // namespace bv
