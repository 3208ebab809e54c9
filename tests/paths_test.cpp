#include "platform/paths.h"

#include <gtest/gtest.h>

namespace grt {
namespace {

TEST(PathInDirectoryTest, JoinsWithOneSlash) {
  EXPECT_EQ(pathInDirectory("", "cat1.dat"), "cat1.dat");
  // A directory spelled without a separator gets the machine's own.
  const std::string separator(1, pathSeparators().front());
  EXPECT_EQ(pathInDirectory("backup", "cat1.dat"), "backup" + separator + "cat1.dat");
  EXPECT_EQ(pathInDirectory(".", "cat1.dat"), "." + separator + "cat1.dat");
  EXPECT_EQ(pathInDirectory("backup/", "cat1.dat"), "backup/cat1.dat");
  EXPECT_EQ(pathInDirectory("/bbs/grtbook", "cat1.dat"), "/bbs/grtbook/cat1.dat");
}

#ifdef _WIN32
// A Windows operator's directory keeps its backslashes: C:\PCB\GRTBOOK\CAT1.DAT, never a mix.
TEST(PathInDirectoryTest, JoinsWithTheSeparatorTheDirectoryIsSpelledWith) {
  EXPECT_EQ(pathInDirectory("C:\\PCB\\GRTBOOK", "CAT1.DAT"), "C:\\PCB\\GRTBOOK\\CAT1.DAT");
  EXPECT_EQ(pathInDirectory("C:\\", "CAT1.DAT"), "C:\\CAT1.DAT");
  EXPECT_EQ(pathInDirectory("..\\backup", "CAT1.DAT"), "..\\backup\\CAT1.DAT");
  EXPECT_EQ(pathInDirectory("C:/PCB", "CAT1.DAT"), "C:/PCB/CAT1.DAT");
  // As the operator types it: .\cat1.dat, backup\cat1.dat.
  EXPECT_EQ(pathInDirectory(".", "cat1.dat"), ".\\cat1.dat");
  EXPECT_EQ(pathInDirectory("backup", "cat1.dat"), "backup\\cat1.dat");
}
#endif

}  // namespace
}  // namespace grt
