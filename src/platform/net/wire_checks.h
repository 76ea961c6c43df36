// What every string and number from the network must be before it reaches game code, physics or
// drawing: text is valid UTF-8, names carry no direction overrides, numbers are finite and of a
// size the game's worlds can hold.
#pragma once

#include <string>
#include <string_view>

#include "platform/net/value.h"

namespace bv::net {

// No coordinate, speed or angle of the game comes near this; anything larger is an attack.
constexpr float kMaxWireMagnitude = 1e6f;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool Utf8Ok(std::string_view s);
// Right-to-left and left-to-right embeddings, overrides and isolates (U+202A-U+202E, U+2066-U+2069).
bool HasDirectionOverride(std::string_view s);
bool NumberOk(float f);
bool NumberOk(Vec3 v);
// Empty when the value may be used, else why not.
std::string CheckValue(const NetValue& v);

}  // namespace bv::net
