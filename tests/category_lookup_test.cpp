#include "cards/category_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>

#include "platform/errors.h"
#include "platform/paths.h"
#include "support/observed_file_system.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

// Entries are made as regular files, except "name/" (a directory) and "name->" (a dangling link).
// False where the file system cannot hold them: names that differ only in case are one name on
// Windows, which also drops a name's trailing blank, and a program there may not make symbolic
// links.
bool makeEntries(const test::TempDir& dir, const std::vector<std::string>& entries) {
  std::vector<std::string> names;
  for (const std::string& entry : entries) {
    if (entry.ends_with("/")) {
      names.push_back(entry.substr(0, entry.size() - 1));
      std::filesystem::create_directory(dir.path() / names.back());
    } else if (entry.ends_with("->")) {
      names.push_back(entry.substr(0, entry.size() - 2));
      std::error_code refused;
      std::filesystem::create_symlink("nowhere", dir.path() / names.back(), refused);
      if (refused) return false;
    } else {
      names.push_back(entry);
      dir.writeText(entry, "x");
    }
  }
  std::sort(names.begin(), names.end());
  return dir.entries() == names;
}

std::string lookUp(FileSystem& files, const std::string& directory, int k) {
  try {
    return findCategoryFile(files, directory, k);
  } catch (const OsError& error) {
    return std::string("OsError: ") + error.what();
  } catch (const DataError& error) {
    return std::string("DataError: ") + error.what();
  }
}

// "$/" in an expected text stands for the directory looked in, "" for the current one, joined as
// the program joins it (with the separator the directory is written with).
std::string inDirectory(std::string text, const std::string& directory) {
  std::size_t at = text.find("$/");
  if (at == std::string::npos) return text;
  const std::size_t end = text.find_first_of("' ", at);
  const std::string name = text.substr(at + 2, end == std::string::npos ? end : end - at - 2);
  text.replace(at, 2 + name.size(), pathInDirectory(directory, name));
  return text;
}

TEST(CategoryLookupTest, FindsTheDoorsNameOrTheOneThatDiffersOnlyInCase) {
  struct Case {
    std::vector<std::string> entries;
    int k;
    std::string found;  // the name as it is on disk, or the error
  };
  const std::string twice =
      "DataError: '$/cat1.dat' is found twice, as 'CAT1.DAT' and 'cat1.dat': the names differ "
      "only in case, so the program cannot know which one the door reads";
  const Case cases[] = {
      {{"cat1.dat", "cat2.dat"}, 1, "$/cat1.dat"},
      {{"CAT1.DAT", "CAT10.DAT"}, 1, "$/CAT1.DAT"},
      {{"CAT1.DAT", "CAT10.DAT"}, 10, "$/CAT10.DAT"},
      {{"Cat1.Dat"}, 1, "$/Cat1.Dat"},
      {{"cAT12.dAT", "cat1.dat"}, 12, "$/cAT12.dAT"},
      // Any kind of entry is taken; opening it tells the rest.
      {{"cat1.dat/"}, 1, "$/cat1.dat"},
      {{"CAT1.DAT->"}, 1, "$/CAT1.DAT"},
      // Near misses are not the file.
      {{"cat1.da", "cat1.dat.bak", "cat01.dat", "cat1.dat ", "xcat1.dat", "cat1.d\xC1t"},
       1,
       "OsError: cannot open '$/cat1.dat': No such file or directory"},
      {{}, 3, "OsError: cannot open '$/cat3.dat': No such file or directory"},
      // Names the door cannot tell apart, whether or not the door's own is one of them.
      {{"cat1.dat", "CAT1.DAT"}, 1, twice},
      {{"cat1.dat", "CAT1.DAT", "cat2.dat"}, 1, twice},
      {{"Cat1.dat", "cAT1.DAT", "CAT1.DAT"},
       1,
       "DataError: '$/cat1.dat' is found 3 times, as 'CAT1.DAT', 'Cat1.dat' and 'cAT1.DAT': the "
       "names differ only in case, so the program cannot know which one the door reads"},
      {{"cat1.dat", "CAT1.DAT"}, 2, "OsError: cannot open '$/cat2.dat': No such file or directory"},
  };
  SystemFileSystem files;
  int made = 0;
  for (const Case& c : cases) {
    test::TempDir dir;
    std::string context = ::testing::PrintToString(c.entries) + " k=" + std::to_string(c.k);
    if (!makeEntries(dir, c.entries)) {
      std::cout << "not on this file system: " << context << "\n";
      continue;
    }
    ++made;
    {
      test::WorkingDirectory cwd(dir.path());
      EXPECT_EQ(lookUp(files, "", c.k), inDirectory(c.found, "")) << context;
    }
    EXPECT_EQ(lookUp(files, dir.path().string(), c.k), inDirectory(c.found, dir.path().string()))
        << context;
  }
  if (kNamesAreExact) {
    EXPECT_EQ(made, static_cast<int>(std::size(cases)));
  } else {
    EXPECT_GE(made, 7) << "all but links and names that are one name here";
  }
}

TEST(CategoryLookupTest, ADirectoryThatCannotBeListedStillYieldsTheDoorsName) {
  test::TempDir dir;
  dir.writeText("cat1.dat", "x");
  SystemFileSystem real;
  // A directory that may be searched but not read: root can read every directory, so the
  // refusal is made here.
  test::ObservedFileSystem files(real, [](const test::FileOperation& operation) {
    if (operation.kind == "list") throw OsError("list", operation.name, EACCES);
  });

  EXPECT_EQ(findCategoryFile(files, dir.path().string(), 1),
            pathInDirectory(dir.path().string(), "cat1.dat"));
  try {
    findCategoryFile(files, dir.path().string(), 2);
    FAIL() << "found a missing file";
  } catch (const OsError& error) {
    // The listing's failure is the reason given, not a missing file.
    EXPECT_EQ(std::string(error.what()),
              "cannot list '" + dir.path().string() + "': Permission denied");
  }
}

}  // namespace
}  // namespace grt
