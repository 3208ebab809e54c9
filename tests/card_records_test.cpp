#include "cards/card_records.h"

#include <gtest/gtest.h>

namespace grt {
namespace {

TEST(CategoryFileName, IsCatNumberDat) {
  EXPECT_EQ(categoryFileName(1), "cat1.dat");
  EXPECT_EQ(categoryFileName(3), "cat3.dat");
  EXPECT_EQ(categoryFileName(12), "cat12.dat");
  EXPECT_EQ(categoryFileName(30), "cat30.dat");
}

}  // namespace
}  // namespace grt
