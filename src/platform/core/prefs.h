// The key-value preference store (string, int and float keys), kept in a file of the player's data.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace bv {

class Prefs {
 public:
  // An empty path keeps the store in memory only.
  explicit Prefs(std::filesystem::path file);
  ~Prefs();

  void SetString(std::string_view key, std::string value);
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  std::string GetString(std::string_view key, std::string_view def = "") const;
  int GetInt(std::string_view key, int def = 0) const;
  float GetFloat(std::string_view key, float def = 0) const;
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  // Writes the file when something changed (the engine calls it after every frame and at quit).
  void Save();
  const std::filesystem::path& file() const { return file_; }

 private:
  using Value = std::variant<std::string, int, float>;
  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
};

// Writes a file so that a crash or a full disk never leaves a half-written one: a temporary file
// in the same folder, flushed to disk, then renamed over the old one. Returns an error text or "".
std::string WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);
// Removes what interrupted writes left in a folder: "<name>.tmp<pid>" files of processes that no
// longer run. Returns how many went.
int RemoveStaleTempFiles(const std::filesystem::path& dir);

// The per-user folder for saves and preferences: --data-dir, else $BRAWLVANE_DATA_DIR,
// else $XDG_DATA_HOME/brawlvane, else ~/.local/share/brawlvane.
std::filesystem::path DefaultDataDir(const std::string& overrideDir = "");

}  // namespace bv
