#pragma once

#include <optional>
#include <string>

namespace grt {

// What a converted category file keeps of the file it replaces on Windows: the access list
// (protected from inheritance or not, as it was), the owner and group where this process may set
// them, and the hidden, system, archive and not-indexed attributes.

// Why the file's replacement could not keep them: the read-only attribute (which also forbids the
// replacement), or security this user cannot read. nullopt when nothing stands in the way.
std::optional<std::string> whyNotKept(const std::string& oldFile);

// Gives newFile, closed and not yet in oldFile's place, what oldFile carries. Throws an OsError
// naming newFile when Windows refuses.
void keepSecurityAndAttributes(const std::string& oldFile, const std::string& newFile);

}  // namespace grt
