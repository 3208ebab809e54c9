#include "platform/paths.h"

#include <gtest/gtest.h>

namespace grt {
namespace {

TEST(PathInDirectoryTest, JoinsWithOneSlash) {
  EXPECT_EQ(pathInDirectory("", "cat1.dat"), "cat1.dat");
  EXPECT_EQ(pathInDirectory("backup", "cat1.dat"), "backup/cat1.dat");
  EXPECT_EQ(pathInDirectory("backup/", "cat1.dat"), "backup/cat1.dat");
}

}  // namespace
}  // namespace grt
