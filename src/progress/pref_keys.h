// The preference keys the game stores, in one place for every folder that reads or writes them.
#pragma once

namespace bv {

inline constexpr const char* kPrefPlayerName = "playerName";    // the nick name
inline constexpr const char* kPrefLevel = "stickman";           // the level chosen on the level select
inline constexpr const char* kPrefVolume = "volume";            // master volume, 0 to 1
inline constexpr const char* kPrefOfflineBots = "offlineBots";  // bots in offline play, 0 to 4
inline constexpr const char* kPrefBotLevel = "botLevel";        // "easy", "normal" or "hard"
inline constexpr const char* kPrefRoomBots = "roomBots";        // bots a master fills its room with, 0 to 4
inline constexpr const char* kPrefServer = "server";    // the room server chosen, "" for this machine's
inline constexpr const char* kPrefServers = "servers";  // servers the lobby lists, one per line

}  // namespace bv
