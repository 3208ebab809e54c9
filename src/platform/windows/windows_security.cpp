#include "platform/windows/windows_security.h"

#include <windows.h>
// aclapi.h needs the types of windows.h.
#include <aclapi.h>

#include "platform/errors.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_error.h"

namespace grt {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The attributes a replacement carries over. Read-only is refused instead; compression and
// encryption come from the directory, as for any new file.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

class OpenHandle {
 public:
  explicit OpenHandle(HANDLE handle) : handle_(handle) {}
  OpenHandle(const OpenHandle&) = delete;
  OpenHandle& operator=(const OpenHandle&) = delete;
  ~OpenHandle() {
    if (valid()) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

HANDLE openFor(const std::string& name, DWORD access) {
  return CreateFileW(wideName("open", name).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A security descriptor that LocalFree releases.
struct Security {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PSID owner = nullptr;
  PSID group = nullptr;
  PACL dacl = nullptr;
  Security() = default;
  Security(const Security&) = delete;
  Security& operator=(const Security&) = delete;
  ~Security() {
    if (descriptor != nullptr) LocalFree(descriptor);
  }
  bool daclProtected() const {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    return GetSecurityDescriptorControl(descriptor, &control, &revision) &&
           (control & SE_DACL_PROTECTED) != 0;
  }
};

constexpr SECURITY_INFORMATION kReadSecurity =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// GetSecurityInfo's result, an error code rather than GetLastError.
DWORD readSecurity(HANDLE handle, Security& security) {
  return GetSecurityInfo(handle, SE_FILE_OBJECT, kReadSecurity, &security.owner, &security.group,
                         &security.dacl, nullptr, &security.descriptor);
}

// A name as cmd takes it: in quotes when it holds a blank.
std::string forCmd(const std::string& name) {
  return name.find_first_of(" &()^,;=") == std::string::npos ? name : "\"" + name + "\"";
}

}  // namespace

std::optional<std::string> whyNotKept(const std::string& oldFile) {
  OpenHandle old(openFor(oldFile, READ_CONTROL | FILE_READ_ATTRIBUTES));
  if (!old.valid()) throwLastError("examine", oldFile);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(old.get(), &information)) throwLastError("examine", oldFile);
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return "is read-only; clear the attribute (attrib -r " + forCmd(oldFile) +
           ") and run the program again";
  }
  Security security;
  if (DWORD error = readSecurity(old.get(), security); error != ERROR_SUCCESS) {
    return "cannot be converted: its security (who may use it) cannot be read to give it to the "
           "converted file: " +
           systemMessage(error);
  }
  return std::nullopt;
}

void keepSecurityAndAttributes(const std::string& oldFile, const std::string& newFile) {
  const std::string operation = "keep the security of '" + oldFile + "' on";
  OpenHandle old(openFor(oldFile, READ_CONTROL | FILE_READ_ATTRIBUTES));
  if (!old.valid()) throwLastError("examine", oldFile);
  Security security;
  if (DWORD error = readSecurity(old.get(), security); error != ERROR_SUCCESS) {
    throwSystemError("read the security of", oldFile, error);
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(old.get(), &information)) throwLastError("examine", oldFile);

  OpenHandle created(openFor(newFile, READ_CONTROL | WRITE_DAC | FILE_WRITE_ATTRIBUTES));
  if (!created.valid()) throwLastError(operation, newFile);
  // The access list as it was: its own entries, and whether it takes the directory's inherited
  // ones, which Windows then fills in afresh from the directory, as for the old file.
  const SECURITY_INFORMATION daclInformation =
      DACL_SECURITY_INFORMATION |
      (security.daclProtected() ? PROTECTED_DACL_SECURITY_INFORMATION
                                : UNPROTECTED_DACL_SECURITY_INFORMATION);
  if (security.dacl != nullptr || security.daclProtected()) {
    if (DWORD error = SetSecurityInfo(created.get(), SE_FILE_OBJECT, daclInformation, nullptr,
                                      nullptr, security.dacl, nullptr);
        error != ERROR_SUCCESS) {
      throwSystemError(operation, newFile, error);
    }
  }
  // The owner and group where this process may set them (its own user, a group it may own files
  // as, or any with the restore privilege); elsewhere the new file stays this user's.
  OpenHandle owned(openFor(newFile, WRITE_OWNER));
  if (owned.valid()) {
    SetSecurityInfo(owned.get(), SE_FILE_OBJECT,
                    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, security.owner,
                    security.group, nullptr, nullptr);
  }

  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  basic.FileAttributes = information.dwFileAttributes & kKeptAttributes;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(created.get(), FileBasicInfo, &basic, sizeof basic)) {
    throwLastError(operation, newFile);
  }
}

}  // namespace grt
