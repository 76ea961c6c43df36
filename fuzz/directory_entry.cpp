// Feeds arbitrary bytes to the decoder of what other servers wrote to the shared room directory:
// it may not crash, and every host it keeps must read back the same once written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/directory_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bv::server::DirectoryCodec;
  std::string problem;
  auto hosts = DirectoryCodec::Decode(std::string_view(reinterpret_cast<const char*>(data), size), &problem);
  if (hosts.empty()) return 0;
  std::string again;
  if (DirectoryCodec::Decode(DirectoryCodec::Encode(hosts), &again) != hosts || !again.empty()) std::abort();
  return 0;
}
