// The server's config file: a key it does not know stops the start with a message naming it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../support/temp_dir.h"

namespace bv::server {
namespace {

TEST(ServerConfigFile, AnUnknownKeyFailsTheStartAndIsNamed) {
  auto dir = test::FreshTempDir("server-config");
  std::ofstream(dir / "bad.toml") << "log-level = \"off\"\nprot = 9000\n";
  std::string out = (dir / "out.txt").string();
  std::string cmd = std::string(BV_BINARY_DIR) + "/src/server/brawlvane-server --config " +
                    (dir / "bad.toml").string() + " --port 0 >" + out + " 2>&1";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  EXPECT_NE(text.str().find("prot"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace bv::server
