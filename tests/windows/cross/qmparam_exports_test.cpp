// QmParam.dll as other programs bind it: loaded by its full path from the
// program's own folder, each of the 17 names found with GetProcAddress, and
// two of them called through the program's own pointer types.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "QmParam.h"
#include "encoder/entry_points.h"

namespace {

std::wstring besideThisProgram(const wchar_t *fileName)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + fileName;
}

template <typename Function>
Function entryPoint(HMODULE library, const char *name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(library, name)));
}

TEST(WindowsExports, EveryEntryPointResolvesByItsUndecoratedName)
{
    const std::wstring path = besideThisProgram(L"QmParam.dll");
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(library, nullptr) << "LoadLibrary failed with error " << GetLastError();
    for (const std::string &name : qmtest::kEntryPoints)
        EXPECT_NE(GetProcAddress(library, name.c_str()), nullptr) << name;
    // Neither a decorated form nor an internal helper is exported.
    EXPECT_EQ(GetProcAddress(library, "_QM_MoveTo"), nullptr);
    EXPECT_EQ(GetProcAddress(library, "QM_MoveTo@12"), nullptr);

    auto moveTo = entryPoint<QM_MoveToFn>(library, "QM_MoveTo");
    auto processEnd = entryPoint<QM_ProcessEndFn>(library, "QM_ProcessEnd");
    ASSERT_TRUE(moveTo && processEnd);
    const MoveRecord record{Cut, 0.0, 1.0, 2.0};
    uint8_t out[18] = {};
    EXPECT_EQ(moveTo(&record, 1, out), 11);
    EXPECT_EQ(out[0], 0xA0);
    EXPECT_EQ(processEnd(out), 1);
    EXPECT_EQ(out[0], 0xD0);
    EXPECT_TRUE(FreeLibrary(library));
}

}  // namespace
