#include "platform/posix/utf8_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace grt {

bool localeIsUtf8() {
  static const bool utf8 = [] {
    // Only the character set is asked, so only it is taken from the environment: the other
    // categories would each load a file of their own at every start, for nothing.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }();
  return utf8;
}

}  // namespace grt
