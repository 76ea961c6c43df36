// The save file on disk: where it lives, reading it, writing it without ever leaving a half-written
// file, and setting a damaged one aside so that nothing a player might recover is overwritten.
#pragma once

#include <filesystem>
#include <string>

#include "progress/player_data.h"

namespace bv {

// The data path and "/playerInfo20.dat" joined as text.
std::filesystem::path SaveFilePath(const std::filesystem::path& dataDir);

struct SaveFileRead {
  enum Status { Missing, Loaded, Damaged, Unreadable };
  Status status = Missing;
  PlayerData data;    // valid when Loaded
  std::string error;  // what went wrong, for Damaged and Unreadable
};

// Missing: no file. Unreadable: it exists but cannot be opened or read (left alone).
// Damaged: it was read but is not a save file.
SaveFileRead ReadSaveFile(const std::filesystem::path& file);

// Writes through a flushed temporary file in the same folder renamed over the old one.
// Returns "" or the error; on an error the old file is untouched.
std::string WriteSaveFile(const std::filesystem::path& file, const PlayerData& data);

// Renames a damaged file to <name>.damaged-<UTC time> beside it (with -2, -3 ... when taken).
// Returns the new path, or an empty path with *error set.
std::filesystem::path SetAsideDamaged(const std::filesystem::path& file, std::string* error);

}  // namespace bv
