/*
 * Checks the owners of the links on the way to a category file and records which file they led to,
 * so that a later open can be held to that same file.
 */
#include "cards/category_links.h"

#include <vector>

#include "platform/errors.h"

namespace grt {

namespace {

// "door" of "door:users": the user is what a link's rule weighs.
std::string userOf(FileSystem& files, FileOwner owner) {
  const std::string name = files.ownerName(owner);
  // A name without ':' is kept whole.
  return name.substr(0, name.find(':'));
}

}  // namespace

FileIdentity refuseForeignLinks(FileSystem& files, const std::string& fileName,
                                const std::string& path) {
  const FileInfo file = files.examine(path);
  for (const LinkOnTheWay& link : files.foreignLinks(fileName)) {
    // A link owned by the file's owner passes; any other link the list yields stops the category,
    // and the first one is named in the error.
    if (link.owner.user == file.owner.user) continue;
    const std::string fileUser = userOf(files, file.owner);
    // The advice names only root when the file already belongs to root.
    throw DataError(fileName,
                    "leads to '" + path + "', a file of " + fileUser +
                        ", through the symbolic "
                        "link '" +
                        link.path + "' of " + userOf(files, link.owner) +
                        "; a link is followed only when it belongs to root, to the user running "
                        "the program or to the owner of the file it leads to, so the category is "
                        "left alone (if the link is meant, give it to " +
                        (fileUser == "root" ? fileUser : "root or to " + fileUser) +
                        " with chown -h)");
  }
  return file.identity;
}

void requireFileOfLinks(const std::string& fileName, const std::optional<FileIdentity>& checked,
                        const FileInfo& found, const std::string& program) {
  // Without a checked identity there is nothing to hold the file to, so it passes.
  if (!checked || found.identity == *checked) return;
  throw DataError(fileName,
                  "led to another file while its links were checked (a directory on the way was "
                  "moved); it is left alone: run " +
                      program + " again");
}

}  // namespace grt
