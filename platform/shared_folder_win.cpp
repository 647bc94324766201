// The folders that the program makes under %ProgramData% when no installer
// made them (a copied program): they take ProgramData's rights, under which
// the files an account makes are that account's alone and the other Users
// may only read them. Another account could then neither remove the lock of
// a program that was killed nor write the journal. So the program opens each
// folder it makes to the Users group, as the installer does.
#include "platform/shared_folder.h"

#include <QDir>
#include <QFile>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <aclapi.h>

namespace qm::platform {
namespace {

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Gives the built-in Users group modify rights on a folder this program has
// just made, passed on to the files and folders made in it. Through a handle
// to the folder itself, never through a reparse point. Best effort: a drive
// without rights (FAT) needs none, and the folder serves this account either
// way.
void openToUsers(const QString &folder)
{
    const HANDLE handle =
        ::CreateFileW(nativePath(folder).c_str(), READ_CONTROL | WRITE_DAC,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION about{};
    BYTE usersSid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof usersSid;
    PACL current = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetFileInformationByHandle(handle, &about) && (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        ::CreateWellKnownSid(WinBuiltinUsersSid, nullptr, usersSid, &sidSize) &&
        ::GetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &current, nullptr,
                          &descriptor) == ERROR_SUCCESS) {
        EXPLICIT_ACCESS_W users{};
        // "Modify": read, write, run and delete, no change of rights.
        users.grfAccessPermissions = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
        users.grfAccessMode = GRANT_ACCESS;
        users.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
        users.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        users.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
        users.Trustee.ptstrName = reinterpret_cast<LPWSTR>(usersSid);
        PACL opened = nullptr;
        if (::SetEntriesInAclW(1, &users, current, &opened) == ERROR_SUCCESS) {
            ::SetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, opened, nullptr);
            ::LocalFree(opened);
        }
    }
    if (descriptor)
        ::LocalFree(descriptor);
    ::CloseHandle(handle);
}

}  // namespace

Outcome makeOneSharedFolder(const QString &folder)
{
    if (::CreateDirectoryW(nativePath(folder).c_str(), nullptr)) {
        openToUsers(folder);  // before anything is made in it
        return {};
    }
    // Made by another account at the same moment: not ours to open.
    const DWORD reason = ::GetLastError();
    return {.error = reason == ERROR_ALREADY_EXISTS ? QString() : qt_error_string(int(reason))};
}

void shareWithFolderGroup(const QString &) {}

bool openSharedFileForAppend(QFile &file)
{
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

GroupFilesScope::GroupFilesScope(const QString &) {}

GroupFilesScope::~GroupFilesScope() = default;

}  // namespace qm::platform
