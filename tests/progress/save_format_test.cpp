// The save file's bytes: layout, sizes, what the reader accepts and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/nrbf/nrbf.h"
#include "progress/player_data.h"

namespace bv {
namespace {

// Takes ints so that values such as 0xFF can be listed without a cast; in a list of char they
// would be a narrowing error.
std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

// A record where every value differs from its neighbours and from the defaults.
PlayerData Patterned() {
  PlayerData d;
  d.telahdiberinama = true;
  d.CurrentHealth = -7;
  d.currentScore = 0x7fffffff;
  d.playerLevel = 10;
  d.guider = true;
  d.controlbtn = true;
  // Sets b1, b4, b7 and so on up to b100, so values shifted by one or two members would no longer
  // match.
  for (int n = 1; n <= PlayerData::kSkills; ++n) d.Skill(n) = (n % 3 == 1) || n == 100;
  return d;
}

// Offset of the first value byte for library name length L (< 128).
size_t ValuesAt(size_t L) { return 17 + 6 + L + 766; }

TEST(SaveFormat, BeginsWithTheHeaderLibraryAndClassRecord) {
  std::string f = EncodePlayerData(PlayerData{}, "Game");
  std::string want = Bytes({0x00, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0,   0,
                            0,    0,    0, 0, 0, 0x0C, 0x02, 0,    0,    0,    0x04}) +
                     "Game" + Bytes({0x05, 0x01, 0, 0, 0, 0x0A}) + "PlayerData" +
                     Bytes({0x70, 0, 0, 0, 0x0F}) + "telahdiberinama" + Bytes({0x0D}) + "CurrentHealth";
  EXPECT_EQ(f.substr(0, want.size()), want);
  // 0x0B is the message end record, the last byte of every file.
  EXPECT_EQ(static_cast<unsigned char>(f.back()), 0x0B);
  // Binary types all primitive, then primitive types with the three integers at members 2, 4, 10.
  size_t types = ValuesAt(4) - 4 - 112 - 112;
  // One zero byte per member: binary type 0 stands for a primitive.
  EXPECT_EQ(f.substr(types, 112), std::string(112, '\0'));
  for (int i = 0; i < 112; ++i) {
    // i counts from 0, so 1, 3 and 9 are members 2, 4 and 10. Code 8 marks a 32-bit integer and 1
    // a bool.
    int want = (i == 1 || i == 3 || i == 9) ? 8 : 1;
    EXPECT_EQ(f[types + 112 + i], want) << "member " << i + 1;
  }
  // The id that ties the class to its library, little-endian, right before the first value.
  EXPECT_EQ(f.substr(ValuesAt(4) - 4, 4), Bytes({2, 0, 0, 0}));
}

// The 911 bytes are 17 for the header, 6 around the library name, 766 for the class record up to
// the values, 121 for the values and 1 for the end record. No field varies in width, so the values
// never change the size.
TEST(SaveFormat, LengthIs911PlusTheLibraryName) {
  // Up to 127 the name's length fits in one byte. From 128 on the prefix takes two, and the sum no
  // longer holds.
  for (size_t L : {0u, 1u, 9u, 127u}) {
    std::string lib(L, 'x');
    EXPECT_EQ(EncodePlayerData(Patterned(), lib).size(), 911 + L) << "L=" << L;
  }
  EXPECT_EQ(EncodePlayerData(PlayerData{}).size(), 911 + kSaveLibraryName.size());
}

TEST(SaveFormat, OnlyTheValueByteOfB37IsSet) {
  PlayerData d;
  d.b37 = true;
  std::string f = EncodePlayerData(d, "Game");
  size_t at = ValuesAt(4);
  // Values: 1 bool, 4 int, 1 bool, 4 int, 5 bools, 4 int, 2 bools, then b1...; b37 is member 49.
  size_t b1 = at + 1 + 4 + 1 + 4 + 5 + 4 + 2;
  // The 100 flags are the last values, followed by the end record. With a four-letter name the
  // values start at 793 and b1 at 814, which puts b37 at 850.
  ASSERT_EQ(f.size(), b1 + 100 + 1);
  for (int n = 1; n <= 100; ++n) EXPECT_EQ(f[b1 + n - 1], n == 37 ? 1 : 0) << "b" << n;
  std::string err;
  auto back = DecodePlayerData(f, &err);
  ASSERT_TRUE(back) << err;
  EXPECT_EQ(*back, d);
}

TEST(SaveFormat, RoundTripKeepsEveryValue) {
  std::string err;
  for (const PlayerData& d : {PlayerData{}, Patterned()}) {
    auto back = DecodePlayerData(EncodePlayerData(d), &err);
    ASSERT_TRUE(back) << err;
    EXPECT_EQ(*back, d);
  }
  // Sets just the first and the last member, the two ends of the value block.
  PlayerData only;
  only.b100 = true;
  only.telahdiberinama = true;
  EXPECT_EQ(*DecodePlayerData(EncodePlayerData(only), &err), only);
}

TEST(SaveFormat, ReaderTakesAnyLibraryNameLongPrefixesAndAnyMemberOrder) {
  PlayerData d = Patterned();
  std::string err;
  // A 300-byte name needs a two-byte length prefix.
  EXPECT_EQ(*DecodePlayerData(EncodePlayerData(d, std::string(300, 'L')), &err), d) << err;

  // The same file with a padded five-byte prefix for the library name.
  std::string f = EncodePlayerData(d, "Game");
  // Byte 22 is the name's length, after 17 header bytes, the record type and a four-byte id. Each
  // prefix byte carries seven bits, lowest first, and 0x80 means more follow, so these five bytes
  // still say 4. The original byte 22 is dropped by resuming at 23.
  std::string padded = f.substr(0, 22) + Bytes({0x84, 0x80, 0x80, 0x80, 0x00}) + f.substr(23);
  EXPECT_EQ(*DecodePlayerData(padded, &err), d) << err;

  // Members written in reverse order are still assigned by name.
  nrbf::ClassRecord rec;
  ASSERT_TRUE(nrbf::Read(f, rec, &err)) << err;
  std::reverse(rec.members.begin(), rec.members.end());
  EXPECT_EQ(*DecodePlayerData(nrbf::Write(rec), &err), d) << err;
}

// Cuts the file at every length from 0 to one byte short of whole. Each cut must be reported as
// truncated, and not as some other damage that the missing bytes might resemble.
TEST(SaveFormat, EveryTruncationIsRefused) {
  std::string f = EncodePlayerData(Patterned(), "Game");
  for (size_t n = 0; n < f.size(); ++n) {
    std::string err;
    EXPECT_FALSE(DecodePlayerData(f.substr(0, n), &err)) << n;
    EXPECT_NE(err.find("truncated"), std::string::npos) << n << ": " << err;
  }
}

TEST(SaveFormat, DamageIsRefusedWithWhatAndWhere) {
  const std::string good = EncodePlayerData(Patterned(), "Game");
  const size_t cls = 17 + 6 + 4;  // the class record's type byte
  const size_t values = ValuesAt(4);
  // Overwrites bytes in place. Apart from the deliberately longer cases, the length stays the
  // same, so the offsets after the change remain valid.
  auto with = [&](size_t at, std::string bytes) {
    std::string f = good;
    f.replace(at, bytes.size(), bytes);
    return f;
  };
  // Changes the parsed record and writes it out again. The result is well-formed, so it gets past
  // the byte-level checks and must be refused for what it says about the class or its members.
  auto record = [&](auto change) {
    nrbf::ClassRecord rec;
    std::string e;
    nrbf::Read(good, rec, &e);
    change(rec);
    return nrbf::Write(rec);
  };
  struct Case {
    const char* what;
    std::string file;
    const char* error;
  };
  // Offsets are counted from cls or back from values. The member count lies at cls + 5 + 11, past
  // the type byte and object id (5) and the length byte and ten letters of "PlayerData" (11).
  // Before values come the library id (4), the primitive types (112) and the binary types (112).
  // Integers are little-endian, so FE FF FF FF reads as -2 and FF FF FF 7F as 2147483647.
  const Case cases[] = {
      {"not a header", with(0, Bytes({0x01})), "at byte 0: expected the serialization header"},
      {"header id", with(5, Bytes({0})), "at byte 5: header id must be -1"},
      {"major version", with(9, Bytes({2})), "major version must be 1"},
      {"library record type", with(17, Bytes({0x0D})),
       "at byte 17: expected the library record (0x0C), found 0x0D"},
      {"class record type", with(cls, Bytes({0x04})), "expected the class record"},
      {"object id", with(cls + 1, Bytes({3})), "object id (the root id) must be 1, found 3"},
      {"binary type", with(values - 4 - 224, Bytes({2})), "has binary type 2"},
      {"primitive type", with(values - 4 - 112, Bytes({9})), "'telahdiberinama' has primitive type 9"},
      {"library id of class", with(values - 4, Bytes({7})), "library id of the class must be 2"},
      {"bool byte", with(values, Bytes({2})), "bool member 'telahdiberinama' holds 0x02"},
      {"message end", with(good.size() - 1, Bytes({0x0C})), "expected the message end record"},
      {"trailing garbage", good + Bytes({0}), "1 bytes of trailing garbage"},
      {"six-byte prefix", good.substr(0, 22) + Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0}) + good.substr(23),
       "runs past five bytes"},
      {"huge member count", with(cls + 5 + 11, Bytes({0xFF, 0xFF, 0xFF, 0x7F})),
       "member count 2147483647 needs at least"},
      {"negative member count", with(cls + 5 + 11, Bytes({0xFE, 0xFF, 0xFF, 0xFF})),
       "member count -2 is negative"},
      {"class name", record([](auto& r) { r.className = "PlayerDatb"; }), "class 'PlayerDatb'"},
      {"member count", record([](auto& r) { r.members.pop_back(); }), "111 members, expected 112"},
      {"unknown member", record([](auto& r) { r.members[5].name = "b101"; }),
       "member 6 'b101' is not a field"},
      {"case differs", record([](auto& r) { r.members[1].name = "currentHealth"; }),
       "'currentHealth' is not a field"},
      {"duplicate", record([](auto& r) { r.members[20].name = "b1"; }), "member 21 'b1' appears twice"},
      {"int as bool", record([](auto& r) { r.members[1].type = nrbf::Primitive::Boolean; }),
       "'CurrentHealth' is a bool, expected a 32-bit integer"},
      {"bool as int", record([](auto& r) { r.members[0].type = nrbf::Primitive::Int32; }),
       "'telahdiberinama' is a 32-bit integer, expected a bool"},
      {"empty", "", "at byte 0: truncated"},
  };
  for (auto& c : cases) {
    std::string err;
    EXPECT_FALSE(DecodePlayerData(c.file, &err)) << c.what;
    // The expected text is a fragment, so the rest of the message may change, but the stated
    // cause, and the position where one is listed, may not.
    EXPECT_NE(err.find(c.error), std::string::npos) << c.what << ": " << err;
  }
}

}  // namespace
}  // namespace bv
