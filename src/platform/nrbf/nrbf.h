// The binary object stream of the save file: one class record with its member names and types,
// primitive members only (bools and 32-bit integers), as the .NET binary formatter lays it out.
//
//   header 00 | rootId | -1 | 1 | 0          (17 bytes)
//   library 0C | libraryId | name              (name: 7-bit length prefix + UTF-8)
//   class 05 | objectId | className | count | names... | binary types (0)... |
//             primitive types (1 bool, 8 int32)... | libraryId
//   values in member order (bool: 1 byte 00/01, int32: 4 bytes little-endian)
//   message end 0B
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bv::nrbf {

enum class Primitive : uint8_t { Boolean = 1, Int32 = 8 };

struct Member {
  std::string name;
  Primitive type = Primitive::Boolean;
  int32_t value = 0;  // a bool is 0 or 1
  bool operator==(const Member&) const = default;
};

struct ClassRecord {
  std::string library;
  std::string className;
  std::vector<Member> members;
  bool operator==(const ClassRecord&) const = default;
};

// The whole stream for one object (root id 1, library id 2), length prefixes as short as possible.
std::string Write(const ClassRecord& record);

// Reads a stream that holds exactly one such object and nothing after it. Accepts any library
// name and any well-formed length prefix; refuses everything else with an error that says what
// it found at which byte offset. `out` is only written on success.
bool Read(std::string_view bytes, ClassRecord& out, std::string* error);

// The 7-bit variable-length encoding of a string length.
void AppendLength(std::string& out, uint32_t length);

}  // namespace bv::nrbf
