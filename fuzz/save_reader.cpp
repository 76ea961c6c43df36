// Feeds arbitrary bytes to the save-file reader. Whatever it accepts must survive a write and a
// second read unchanged; whatever it refuses must come with a reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/nrbf/nrbf.h"
#include "progress/player_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string err;

  bv::nrbf::ClassRecord rec;
  if (bv::nrbf::Read(bytes, rec, &err)) {
    bv::nrbf::ClassRecord again;
    if (!bv::nrbf::Read(bv::nrbf::Write(rec), again, &err) || !(again == rec)) __builtin_trap();
  } else if (err.empty()) {
    __builtin_trap();
  }

  err.clear();
  if (auto d = bv::DecodePlayerData(bytes, &err)) {
    auto again = bv::DecodePlayerData(bv::EncodePlayerData(*d), &err);
    if (!again || !(*again == *d)) __builtin_trap();
  } else if (err.empty()) {
    __builtin_trap();
  }
  return 0;
}
