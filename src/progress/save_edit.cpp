/*
 * Lists a progress record as JSON and changes one field of it from text. Both go through the
 * member table of PlayerData, so neither function names a field itself.
 */
#include "progress/save_edit.h"

#include <charconv>

namespace bv {

nlohmann::ordered_json PlayerDataToJson(const PlayerData& data) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (auto& m : PlayerData::Members()) {
    if (m.flag)
      j[std::string(m.name)] = data.*m.flag;
    else
      j[std::string(m.name)] = data.*m.number;
  }
  return j;
}

bool ApplyAssignment(PlayerData& data, std::string_view assignment, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  // Splits at the first '=': "b5=true" gives the name b5 and the value true, while "b5=a=b" gives
  // the value a=b, which is then refused.
  size_t eq = assignment.find('=');
  if (eq == std::string_view::npos) return fail("'" + std::string(assignment) + "' is not NAME=VALUE");
  std::string_view name = assignment.substr(0, eq), value = assignment.substr(eq + 1);
  const PlayerData::MemberInfo* m = PlayerData::FindMember(name);
  if (!m) return fail("unknown field '" + std::string(name) + "'");
  if (m->flag) {
    if (value != "true" && value != "false")
      return fail(std::string(name) + " is a bool: true or false, not '" + std::string(value) + "'");
    data.*m->flag = value == "true";
    return true;
  }
  int32_t v = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  // from_chars reports overflow but stops quietly at the first character it cannot use. For "12x"
  // it reads 12 and leaves end at the x, so comparing end with the end of the text is what refuses
  // it.
  if (value.empty() || ec != std::errc() || end != value.data() + value.size())
    return fail(std::string(name) + " is a 32-bit integer, not '" + std::string(value) + "'");
  data.*m->number = v;
  return true;
}

}  // namespace bv
