/*
 * Writes and reads one class record as a byte stream, with Read accepting what Write produces for
 * boolean and 32-bit integer members. Write appends the records in a fixed order; Read walks the
 * same order through a Reader, a cursor that checks the remaining bytes before each access and
 * keeps the first error with its byte offset. Reader's methods return false on failure, so ReadAll
 * stops at the first bad field. A change to the order or width of a field has to be made on both
 * sides.
 */
#include "platform/nrbf/nrbf.h"

#include <cstdio>

namespace bv::nrbf {
namespace {

constexpr uint8_t kHeader = 0x00;
constexpr uint8_t kClassWithMembersAndTypes = 0x05;
constexpr uint8_t kMessageEnd = 0x0B;
constexpr uint8_t kLibrary = 0x0C;
constexpr uint8_t kBinaryTypePrimitive = 0;
constexpr int32_t kRootId = 1;
constexpr int32_t kLibraryId = 2;

// Shifts an unsigned copy so that negative values are well defined, and writes the low byte first:
// -1 gives ff ff ff ff and 300 gives 2c 01 00 00.
void AppendInt32(std::string& out, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}

void AppendString(std::string& out, std::string_view s) {
  AppendLength(out, static_cast<uint32_t>(s.size()));
  out.append(s);
}

std::string Hex(uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  size_t pos() const { return pos_; }
  size_t left() const { return bytes_.size() - pos_; }
  const std::string& error() const { return error_; }

  // Keeps only the first error, and returns false so that a caller can report and leave in one
  // statement.
  bool Fail(size_t at, const std::string& what) {
    if (error_.empty()) error_ = "at byte " + std::to_string(at) + ": " + what;
    return false;
  }
  // Checks against the bytes left rather than adding n to the position, so the test cannot
  // overflow. Nothing is consumed on failure.
  bool Need(size_t n, const char* what) {
    if (left() >= n) return true;
    return Fail(pos_, "truncated: " + std::string(what) + " needs " + std::to_string(n) + " bytes, " +
                          std::to_string(left()) + " left");
  }
  bool Byte(uint8_t& b, const char* what) {
    if (!Need(1, what)) return false;
    b = static_cast<uint8_t>(bytes_[pos_++]);
    return true;
  }
  bool Int32(int32_t& v, const char* what) {
    if (!Need(4, what)) return false;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 4;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool Expect(uint8_t want, const char* what) {
    // Byte moves the cursor on, so the offset is taken first and the error points at the wrong
    // byte itself.
    size_t at = pos_;
    uint8_t b;
    if (!Byte(b, what)) return false;
    if (b != want) return Fail(at, std::string("expected ") + what + " (" + Hex(want) + "), found " + Hex(b));
    return true;
  }
  bool ExpectInt32(int32_t want, const char* what) {
    size_t at = pos_;
    int32_t v;
    if (!Int32(v, what)) return false;
    if (v != want)
      return Fail(at,
                  std::string(what) + " must be " + std::to_string(want) + ", found " + std::to_string(v));
    return true;
  }
  // Up to five 7-bit groups, low first; the value must fit a non-negative int32.
  bool String(std::string& s, const char* what) {
    size_t at = pos_;
    // Five groups carry up to 35 bits, more than a uint32_t holds, so the sum is kept in 64 bits
    // until its range is checked. The bytes ac 02 give 0x2c + (2 << 7) = 300.
    uint64_t len = 0;
    for (int i = 0;; ++i) {
      uint8_t b;
      if (!Byte(b, what)) return false;
      len |= static_cast<uint64_t>(b & 0x7f) << (7 * i);
      if (!(b & 0x80)) break;
      if (i == 4) return Fail(at, std::string("length prefix of ") + what + " runs past five bytes");
    }
    if (len > 0x7fffffffu) return Fail(at, std::string("length of ") + what + " is " + std::to_string(len));
    // Comparing with what is left before copying means a damaged prefix cannot cause a huge
    // allocation.
    if (len > left())
      return Fail(at, std::string("truncated: ") + what + " of " + std::to_string(len) + " bytes, " +
                          std::to_string(left()) + " left");
    s.assign(bytes_.substr(pos_, static_cast<size_t>(len)));
    pos_ += static_cast<size_t>(len);
    return true;
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
  std::string error_;
};

bool ReadAll(Reader& r, ClassRecord& rec) {
  // Header.
  int32_t rootId;
  if (!r.Expect(kHeader, "the serialization header record")) return false;
  size_t at = r.pos();
  if (!r.Int32(rootId, "root id")) return false;
  if (rootId <= 0) return r.Fail(at, "root id must be positive, found " + std::to_string(rootId));
  if (!r.ExpectInt32(-1, "header id") || !r.ExpectInt32(1, "major version") ||
      !r.ExpectInt32(0, "minor version"))
    return false;

  // Library.
  int32_t libraryId;
  if (!r.Expect(kLibrary, "the library record")) return false;
  at = r.pos();
  if (!r.Int32(libraryId, "library id")) return false;
  // Any two different positive ids are accepted, not just the 1 and 2 that Write uses, but the
  // class record must repeat both: the root id as its object id and the library id after the
  // types.
  if (libraryId <= 0 || libraryId == rootId)
    return r.Fail(
        at, "library id must be positive and differ from the root id, found " + std::to_string(libraryId));
  if (!r.String(rec.library, "library name")) return false;

  // Class with members and types.
  if (!r.Expect(kClassWithMembersAndTypes, "the class record with members and types")) return false;
  if (!r.ExpectInt32(rootId, "object id (the root id)")) return false;
  if (!r.String(rec.className, "class name")) return false;
  at = r.pos();
  int32_t count;
  if (!r.Int32(count, "member count")) return false;
  // Each member takes at least a name prefix, two type bytes and a value byte.
  if (count < 0) return r.Fail(at, "member count " + std::to_string(count) + " is negative");
  // Bounds the allocation below by the input's size: with 100 bytes left, a count of 26 is refused
  // before the vector is made.
  if (static_cast<size_t>(count) > r.left() / 4)
    return r.Fail(at, "truncated or damaged: member count " + std::to_string(count) + " needs at least " +
                          std::to_string(4 * static_cast<int64_t>(count)) + " more bytes, " +
                          std::to_string(r.left()) + " left");
  rec.members.assign(static_cast<size_t>(count), Member{});
  for (auto& m : rec.members)
    if (!r.String(m.name, "member name")) return false;
  // Names, binary types, primitive types and values each form a run over all members, so each
  // needs a pass of its own; a member's type must be known before its value can be sized.
  for (auto& m : rec.members) {
    at = r.pos();
    uint8_t b;
    if (!r.Byte(b, "binary type")) return false;
    if (b != kBinaryTypePrimitive)
      return r.Fail(at, "member '" + m.name + "' has binary type " + std::to_string(b) +
                            ", only primitive (0) is read");
  }
  for (auto& m : rec.members) {
    at = r.pos();
    uint8_t b;
    if (!r.Byte(b, "primitive type")) return false;
    if (b != static_cast<uint8_t>(Primitive::Boolean) && b != static_cast<uint8_t>(Primitive::Int32))
      return r.Fail(at, "member '" + m.name + "' has primitive type " + std::to_string(b) +
                            ", only boolean (1) and 32-bit integer (8) are read");
    m.type = static_cast<Primitive>(b);
  }
  if (!r.ExpectInt32(libraryId, "library id of the class")) return false;

  // Values.
  for (auto& m : rec.members) {
    at = r.pos();
    if (m.type == Primitive::Boolean) {
      uint8_t b;
      if (!r.Byte(b, "bool value")) return false;
      if (b > 1) return r.Fail(at, "bool member '" + m.name + "' holds " + Hex(b) + ", not 0x00 or 0x01");
      m.value = b;
    } else if (!r.Int32(m.value, "int32 value")) {
      return false;
    }
  }

  if (!r.Expect(kMessageEnd, "the message end record")) return false;
  if (r.left() != 0)
    return r.Fail(r.pos(), std::to_string(r.left()) + " bytes of trailing garbage after the message end");
  return true;
}

}  // namespace

// Testing at the end of the loop makes length 0 produce one zero byte. 300 leaves 0x2c with the
// high bit set, ac, then 02.
void AppendLength(std::string& out, uint32_t length) {
  do {
    uint8_t b = length & 0x7f;
    length >>= 7;
    if (length) b |= 0x80;
    out.push_back(static_cast<char>(b));
  } while (length);
}

std::string Write(const ClassRecord& rec) {
  std::string out;
  out.reserve(64 + rec.library.size() + rec.className.size() + rec.members.size() * 24);
  out.push_back(static_cast<char>(kHeader));
  AppendInt32(out, kRootId);
  AppendInt32(out, -1);
  AppendInt32(out, 1);
  AppendInt32(out, 0);

  out.push_back(static_cast<char>(kLibrary));
  AppendInt32(out, kLibraryId);
  AppendString(out, rec.library);

  out.push_back(static_cast<char>(kClassWithMembersAndTypes));
  AppendInt32(out, kRootId);
  AppendString(out, rec.className);
  AppendInt32(out, static_cast<int32_t>(rec.members.size()));
  for (auto& m : rec.members) AppendString(out, m.name);
  for (size_t i = 0; i < rec.members.size(); ++i) out.push_back(static_cast<char>(kBinaryTypePrimitive));
  for (auto& m : rec.members) out.push_back(static_cast<char>(m.type));
  AppendInt32(out, kLibraryId);

  for (auto& m : rec.members) {
    // Any nonzero value becomes 1, since the reader refuses other bool bytes.
    if (m.type == Primitive::Boolean)
      out.push_back(m.value ? 1 : 0);
    else
      AppendInt32(out, m.value);
  }
  out.push_back(static_cast<char>(kMessageEnd));
  return out;
}

bool Read(std::string_view bytes, ClassRecord& out, std::string* error) {
  Reader r(bytes);
  // Parsing fills a local record, as a failure may come after some members are already read.
  ClassRecord rec;
  if (!ReadAll(r, rec)) {
    if (error) *error = r.error();
    return false;
  }
  out = std::move(rec);
  return true;
}

}  // namespace bv::nrbf
