// The progress record as the save file holds it: 112 values, in the order of the file's members.
// GameControl carries the same fields (it derives from this), so copying one into the other is
// field to field by name and no pair can be crossed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bv {

struct PlayerData {
  bool telahdiberinama = false;
  int32_t CurrentHealth = 0;
  bool notigagal = false;
  int32_t currentScore = 0;
  bool awalan = false;
  bool btncharge = false;
  bool guider = false;
  bool setcontrol = false;
  bool flymode = false;
  int32_t playerLevel = 0;
  bool showed = false;
  bool controlbtn = false;
  // Skill n is unlocked (button "F"n).
  bool b1 = false, b2 = false, b3 = false, b4 = false, b5 = false, b6 = false, b7 = false, b8 = false,
       b9 = false, b10 = false;
  bool b11 = false, b12 = false, b13 = false, b14 = false, b15 = false, b16 = false, b17 = false, b18 = false,
       b19 = false, b20 = false;
  bool b21 = false, b22 = false, b23 = false, b24 = false, b25 = false, b26 = false, b27 = false, b28 = false,
       b29 = false, b30 = false;
  bool b31 = false, b32 = false, b33 = false, b34 = false, b35 = false, b36 = false, b37 = false, b38 = false,
       b39 = false, b40 = false;
  bool b41 = false, b42 = false, b43 = false, b44 = false, b45 = false, b46 = false, b47 = false, b48 = false,
       b49 = false, b50 = false;
  bool b51 = false, b52 = false, b53 = false, b54 = false, b55 = false, b56 = false, b57 = false, b58 = false,
       b59 = false, b60 = false;
  bool b61 = false, b62 = false, b63 = false, b64 = false, b65 = false, b66 = false, b67 = false, b68 = false,
       b69 = false, b70 = false;
  bool b71 = false, b72 = false, b73 = false, b74 = false, b75 = false, b76 = false, b77 = false, b78 = false,
       b79 = false, b80 = false;
  bool b81 = false, b82 = false, b83 = false, b84 = false, b85 = false, b86 = false, b87 = false, b88 = false,
       b89 = false, b90 = false;
  bool b91 = false, b92 = false, b93 = false, b94 = false, b95 = false, b96 = false, b97 = false, b98 = false,
       b99 = false, b100 = false;

  static constexpr int kSkills = 100;
  static constexpr int kMembers = 112;

  // Flag b<n> for n in 1..100.
  bool& Skill(int n);
  bool Skill(int n) const;

  // One member of the file: its name and where its value lives (exactly one pointer is set).
  struct MemberInfo {
    std::string_view name;
    bool PlayerData::*flag;
    int32_t PlayerData::*number;
  };
  // The 112 members in file order.
  static const std::array<MemberInfo, kMembers>& Members();
  static const MemberInfo* FindMember(std::string_view name);

  bool operator==(const PlayerData&) const = default;
};

// The library name the game writes into its save files.
inline constexpr std::string_view kSaveLibraryName = "Brawlvane";
inline constexpr std::string_view kSaveClassName = "PlayerData";

// The save file's bytes for a record.
std::string EncodePlayerData(const PlayerData& data, std::string_view library = kSaveLibraryName);

// Reads a save file: any library name, members in any order, each of the 112 exactly once with
// its own type. On failure returns nothing and says why in *error.
std::optional<PlayerData> DecodePlayerData(std::string_view bytes, std::string* error);

}  // namespace bv
