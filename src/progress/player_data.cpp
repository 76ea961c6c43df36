/*
 * Turns a progress record into the bytes of a save file and back, driven by one table that pairs
 * each member's name in the file with a pointer to its field. The table is built on first use from
 * the leading members followed by the skill flags. Encoding walks it in order, so the table order
 * is the file order; decoding uses it to match names and check types before it stores a value. The
 * byte format itself is left to nrbf.
 */
#include "progress/player_data.h"

#include <bitset>

#include "platform/nrbf/nrbf.h"

namespace bv {
namespace {

using Flag = bool PlayerData::*;

// Entry i holds the flag of skill i + 1, and this position is all that ties a number to its field.
// Two swapped entries would still compile, but would cross two skills both in Skill() and in the
// file.
constexpr Flag kSkillFlagList[] = {
    &PlayerData::b1,  &PlayerData::b2,  &PlayerData::b3,  &PlayerData::b4,  &PlayerData::b5,
    &PlayerData::b6,  &PlayerData::b7,  &PlayerData::b8,  &PlayerData::b9,  &PlayerData::b10,
    &PlayerData::b11, &PlayerData::b12, &PlayerData::b13, &PlayerData::b14, &PlayerData::b15,
    &PlayerData::b16, &PlayerData::b17, &PlayerData::b18, &PlayerData::b19, &PlayerData::b20,
    &PlayerData::b21, &PlayerData::b22, &PlayerData::b23, &PlayerData::b24, &PlayerData::b25,
    &PlayerData::b26, &PlayerData::b27, &PlayerData::b28, &PlayerData::b29, &PlayerData::b30,
    &PlayerData::b31, &PlayerData::b32, &PlayerData::b33, &PlayerData::b34, &PlayerData::b35,
    &PlayerData::b36, &PlayerData::b37, &PlayerData::b38, &PlayerData::b39, &PlayerData::b40,
    &PlayerData::b41, &PlayerData::b42, &PlayerData::b43, &PlayerData::b44, &PlayerData::b45,
    &PlayerData::b46, &PlayerData::b47, &PlayerData::b48, &PlayerData::b49, &PlayerData::b50,
    &PlayerData::b51, &PlayerData::b52, &PlayerData::b53, &PlayerData::b54, &PlayerData::b55,
    &PlayerData::b56, &PlayerData::b57, &PlayerData::b58, &PlayerData::b59, &PlayerData::b60,
    &PlayerData::b61, &PlayerData::b62, &PlayerData::b63, &PlayerData::b64, &PlayerData::b65,
    &PlayerData::b66, &PlayerData::b67, &PlayerData::b68, &PlayerData::b69, &PlayerData::b70,
    &PlayerData::b71, &PlayerData::b72, &PlayerData::b73, &PlayerData::b74, &PlayerData::b75,
    &PlayerData::b76, &PlayerData::b77, &PlayerData::b78, &PlayerData::b79, &PlayerData::b80,
    &PlayerData::b81, &PlayerData::b82, &PlayerData::b83, &PlayerData::b84, &PlayerData::b85,
    &PlayerData::b86, &PlayerData::b87, &PlayerData::b88, &PlayerData::b89, &PlayerData::b90,
    &PlayerData::b91, &PlayerData::b92, &PlayerData::b93, &PlayerData::b94, &PlayerData::b95,
    &PlayerData::b96, &PlayerData::b97, &PlayerData::b98, &PlayerData::b99, &PlayerData::b100,
};
// The list above is a plain array without a size, so this counts the entries really written. A
// std::array of 100 would accept a short list and fill the rest with null pointers.
static_assert(std::size(kSkillFlagList) == PlayerData::kSkills, "one flag per skill");
constexpr std::array<Flag, PlayerData::kSkills> kSkillFlags = std::to_array(kSkillFlagList);

// The members before the skill flags, in file order.
constexpr PlayerData::MemberInfo kLeadingMembers[] = {
    {"telahdiberinama", &PlayerData::telahdiberinama, nullptr},
    {"CurrentHealth", nullptr, &PlayerData::CurrentHealth},
    {"notigagal", &PlayerData::notigagal, nullptr},
    {"currentScore", nullptr, &PlayerData::currentScore},
    {"awalan", &PlayerData::awalan, nullptr},
    {"btncharge", &PlayerData::btncharge, nullptr},
    {"guider", &PlayerData::guider, nullptr},
    {"setcontrol", &PlayerData::setcontrol, nullptr},
    {"flymode", &PlayerData::flymode, nullptr},
    {"playerLevel", nullptr, &PlayerData::playerLevel},
    {"showed", &PlayerData::showed, nullptr},
    {"controlbtn", &PlayerData::controlbtn, nullptr},
};
constexpr size_t kLeading = std::size(kLeadingMembers);
// 12 leading members and 100 flags make 112. A member added to the list without raising kMembers,
// or the other way round, stops the build here.
static_assert(kLeading + PlayerData::kSkills == PlayerData::kMembers, "every member of the save file");

std::array<PlayerData::MemberInfo, PlayerData::kMembers> BuildMembers() {
  // MemberInfo keeps only a string_view, so the generated names need storage that outlives this
  // call. The array is static and never resized, which keeps those views valid.
  static std::array<std::string, PlayerData::kSkills> skillNames;
  std::array<PlayerData::MemberInfo, PlayerData::kMembers> m{};
  for (size_t i = 0; i < kLeading; ++i) m[i] = kLeadingMembers[i];
  for (int n = 1; n <= PlayerData::kSkills; ++n) {
    skillNames[n - 1] = "b" + std::to_string(n);
    // With 12 leading members, skill 1 lands at index 12 and skill 100 at index 111, the last
    // slot. The null number pointer marks the member as a bool.
    m[kLeading - 1 + n] = {skillNames[n - 1], kSkillFlags[n - 1], nullptr};
  }
  return m;
}

}  // namespace

// Skill numbers start at 1 and the array at 0. A number outside 1..100 makes at() throw
// std::out_of_range; 0 is caught too, because -1 becomes a huge size_t.
bool& PlayerData::Skill(int n) { return this->*kSkillFlags.at(static_cast<size_t>(n - 1)); }
bool PlayerData::Skill(int n) const { return this->*kSkillFlags.at(static_cast<size_t>(n - 1)); }

const std::array<PlayerData::MemberInfo, PlayerData::kMembers>& PlayerData::Members() {
  // Building inside the function runs once, on the first call, and does not depend on the order in
  // which other files initialise their globals.
  static const auto members = BuildMembers();
  return members;
}

// Compares names one by one and needs an exact match, case included. The pointer leads into the
// static table, so it stays valid until the program ends; an unknown name gives null.
const PlayerData::MemberInfo* PlayerData::FindMember(std::string_view name) {
  for (auto& m : Members())
    if (m.name == name) return &m;
  return nullptr;
}

std::string EncodePlayerData(const PlayerData& data, std::string_view library) {
  nrbf::ClassRecord rec;
  rec.library = library;
  rec.className = kSaveClassName;
  rec.members.reserve(PlayerData::kMembers);
  for (auto& m : PlayerData::Members()) {
    // The pointer that is set decides the type written. Both kinds travel as a number, so a bool
    // becomes 1 or 0.
    if (m.flag)
      rec.members.push_back({std::string(m.name), nrbf::Primitive::Boolean, data.*m.flag ? 1 : 0});
    else
      rec.members.push_back({std::string(m.name), nrbf::Primitive::Int32, data.*m.number});
  }
  return nrbf::Write(rec);
}

std::optional<PlayerData> DecodePlayerData(std::string_view bytes, std::string* error) {
  // Every refusal goes through here, so a caller may pass a null error when it only needs to know
  // that decoding failed.
  auto fail = [error](std::string why) -> std::optional<PlayerData> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  nrbf::ClassRecord rec;
  std::string why;
  if (!nrbf::Read(bytes, rec, &why)) return fail(why);
  if (rec.className != kSaveClassName)
    return fail("the object is of class '" + rec.className + "', expected '" + std::string(kSaveClassName) +
                "'");
  // With exactly 112 members, none unknown and none repeated, all 112 must be present. That is why
  // nothing after the loop looks for missing ones, and why members[i] below stays in range.
  if (rec.members.size() != PlayerData::kMembers)
    return fail("the class has " + std::to_string(rec.members.size()) + " members, expected " +
                std::to_string(PlayerData::kMembers));
  PlayerData out;
  const auto& members = PlayerData::Members();
  std::bitset<PlayerData::kMembers> seen;
  for (size_t i = 0; i < rec.members.size(); ++i) {
    const nrbf::Member& m = rec.members[i];
    auto where = [&] { return "member " + std::to_string(i + 1) + " '" + m.name + "'"; };
    // Files the game wrote have every member in its place; look further only when not.
    size_t k = members[i].name == m.name ? i : PlayerData::kMembers;
    // k equal to kMembers means not found yet, so the search is skipped when the name was in its
    // place and stops at the first match otherwise.
    for (size_t j = 0; k == PlayerData::kMembers && j < members.size(); ++j)
      if (members[j].name == m.name) k = j;
    if (k == PlayerData::kMembers) return fail(where() + " is not a field of the record");
    if (seen[k]) return fail(where() + " appears twice");
    seen[k] = true;
    const PlayerData::MemberInfo* info = &members[k];
    if (info->flag) {
      // The type is checked before the value is stored, so an integer is never squeezed into a
      // flag.
      if (m.type != nrbf::Primitive::Boolean) return fail(where() + " is a 32-bit integer, expected a bool");
      out.*info->flag = m.value != 0;
    } else {
      if (m.type != nrbf::Primitive::Int32) return fail(where() + " is a bool, expected a 32-bit integer");
      out.*info->number = m.value;
    }
  }
  return out;
}

}  // namespace bv
