#include "platform/posix/utf8_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace grt {

bool localeIsUtf8() {
  static const bool utf8 = [] {
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }();
  return utf8;
}

}  // namespace grt
