#include "platform/paths.h"

#include "platform/files.h"

namespace grt {

std::string pathInDirectory(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  const bool separated = pathSeparators().find(directory.back()) != std::string_view::npos;
  if (separated) return directory + name;
  // The separator the directory is spelled with, so that no message shows a mix of the two
  // ("C:\PCB\GRTBOOK\CAT1.DAT", not "C:\PCB\GRTBOOK/CAT1.DAT"); the machine's own for a directory
  // without one (".\cat1.dat" on Windows, as its operator types it).
  const std::size_t last = directory.find_last_of(pathSeparators());
  return directory + (last == std::string::npos ? pathSeparators().front() : directory[last]) +
         name;
}

std::string directoryOf(const std::string& path) {
  const std::size_t root = pathRootLength(path);
  const std::size_t separator = path.find_last_of(pathSeparators());
  if (separator == std::string::npos || separator < root) {
    return root == 0 ? "." : path.substr(0, root);
  }
  if (separator + 1 == root) return path.substr(0, root);
  return path.substr(0, separator);
}

std::string entryOf(const std::string& path) {
  const std::size_t root = pathRootLength(path);
  const std::size_t separator = path.find_last_of(pathSeparators());
  if (separator == std::string::npos || separator < root) return path.substr(root);
  return path.substr(separator + 1);
}

std::string Directory::nameOf(const std::string& entry) const {
  return path() == "." ? entry : pathInDirectory(path(), entry);
}

}  // namespace grt
