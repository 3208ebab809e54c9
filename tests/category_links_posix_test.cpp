#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "cards/category_links.h"
#include "platform/errors.h"
#include "platform/posix/posix_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

constexpr uid_t kNobody = 65534;
constexpr uid_t kDaemon = 1;

// cat2.dat leads through a chain of links, each of the given owner, to the file "target" of
// `fileOwner`: cat2.dat -> link1 -> link2 -> ... -> target. The last link in the chain leads to
// "dir/", a directory, and the target is reached through it, so a link to a directory is on the
// way too.
void makeChain(const test::TempDir& dir, const std::vector<uid_t>& linkOwners, uid_t fileOwner) {
  std::filesystem::create_directory(dir.path() / "real");
  dir.writeText("real/target", "cards");
  ASSERT_EQ(::chown(dir.file("real/target").c_str(), fileOwner, fileOwner), 0);
  std::vector<std::string> names{"cat2.dat"};
  for (std::size_t i = 1; i + 1 < linkOwners.size(); ++i)
    names.push_back("link" + std::to_string(i));
  names.push_back("dir");
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    const std::string to = last ? "real" : names[i + 1] + (i + 2 == names.size() ? "/target" : "");
    std::filesystem::create_symlink(to, dir.path() / names[i]);
    ASSERT_EQ(::lchown(dir.file(names[i]).c_str(), linkOwners[i], linkOwners[i]), 0);
  }
}

// Who may own the links on the way, as root runs: root, the running user, the file's owner.
TEST(CategoryLinks, AChainIsFollowedOnlyWhenEveryLinkIsRootsOrTheFileOwners) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make links of other users";
  struct Case {
    const char* what;
    std::vector<uid_t> linkOwners;  // cat2.dat's first, the link to the directory last
    uid_t fileOwner;
    const char* refused = nullptr;  // the link named, or none: followed
    const char* linkOwner = "";
  };
  const Case cases[] = {
      {"root's links to the door user's file", {0, 0}, kNobody},
      {"the door user's links to its own file", {kNobody, kNobody}, kNobody},
      {"the door user's and root's links to the door user's file", {kNobody, 0, kNobody}, kNobody},
      {"the door user's link to root's file", {kNobody, 0}, 0, "cat2.dat", "nobody"},
      {"root's link, then the door user's link to a directory of root's",
       {0, kNobody},
       0,
       "dir",
       "nobody"},
      {"a third user's link in the middle of the way", {0, kDaemon, 0}, kNobody, "link1", "daemon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    makeChain(dir, c.linkOwners, c.fileOwner);
    PosixFileSystem files;
    const std::string name = dir.file("cat2.dat");
    const std::string path = files.resolveLink(name);
    ASSERT_EQ(path, std::filesystem::canonical(dir.path() / "real/target").string());
    try {
      const FileIdentity identity = refuseForeignLinks(files, name, path);
      EXPECT_EQ(c.refused, nullptr) << "followed";
      EXPECT_EQ(identity, files.examine(path).identity);
    } catch (const DataError& error) {
      ASSERT_NE(c.refused, nullptr) << error.what();
      const std::string owner = c.fileOwner == 0 ? "root" : "nobody";
      EXPECT_TRUE(error.problem().starts_with("leads to '" + path + "', a file of " + owner +
                                              ", through the symbolic link '" +
                                              dir.file(c.refused) + "' of " + c.linkOwner + ";"))
          << error.problem();
    }
  }
}

TEST(CategoryLinks, AFileOtherThanTheOneWhoseLinksWereWeighedIsRefused) {
  FileInfo found;
  found.identity = {1, 2};
  EXPECT_NO_THROW(requireFileOfLinks("cat2.dat", std::nullopt, found, "grtbook-upgrade"));
  EXPECT_NO_THROW(requireFileOfLinks("cat2.dat", FileIdentity{1, 2}, found, "grtbook-upgrade"));
  try {
    requireFileOfLinks("cat2.dat", FileIdentity{1, 3}, found, "grtbook-downgrade");
    FAIL() << "a moved file was taken";
  } catch (const DataError& error) {
    EXPECT_EQ(std::string(error.what()),
              "'cat2.dat' led to another file while its links were checked (a directory on the "
              "way was moved); it is left alone: run grtbook-downgrade again");
  }
}

}  // namespace
}  // namespace grt
