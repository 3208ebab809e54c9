/*
 * Converts text between the program's UTF-8 and Windows' UTF-16 or a code page. Each conversion
 * calls the converter twice: once to measure the output, then once to fill a buffer of that size.
 * Empty input gives an empty result without calling Windows.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

#include "platform/windows/windows_error.h"

namespace grt {

namespace {

std::wstring toWide(std::string_view text, DWORD flags) {
  if (text.empty()) return {};
  int length =
      MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // A failed measurement gives an empty string; with MB_ERR_INVALID_CHARS, any invalid byte fails
  // it, and wideName turns that into an error.
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), wide.data(),
                      length);
  return wide;
}

}  // namespace

std::wstring wideName(const std::string& operation, const std::string& name) {
  std::wstring wide = toWide(name, MB_ERR_INVALID_CHARS);
  // An empty name gets ERROR_PATH_NOT_FOUND; a non-empty name is empty here only because the
  // converter refused it.
  if (wide.empty()) {
    throwSystemError(operation, name,
                     name.empty() ? ERROR_PATH_NOT_FOUND : ERROR_NO_UNICODE_TRANSLATION);
  }
  // A NUL inside would make Windows see a shorter, different name.
  if (wide.find(L'\0') != std::wstring::npos) throwSystemError(operation, name, ERROR_INVALID_NAME);
  return wide;
}

std::wstring wideFromUtf8(std::string_view text) { return toWide(text, 0); }

std::string utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

std::string textInCodePage(std::wstring_view text, unsigned codePage) {
  if (codePage == CP_UTF8) return utf8FromWide(text);
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // Some pages (the ISO-2022 and GB18030 kinds) take neither the flag nor a stand-in of ours and
  // use their own.
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  const char* standIn = "?";
  int length =
      WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, standIn, nullptr);
  if (length <= 0) {
    flags = 0;
    standIn = nullptr;
    length = WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
  }
  // A page the converter cannot use at all falls back to UTF-8.
  if (length <= 0) return utf8FromWide(text);
  std::string encoded(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, flags, text.data(), size, encoded.data(), length, standIn, nullptr);
  return encoded;
}

}  // namespace grt
