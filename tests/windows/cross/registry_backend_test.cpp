// The settings store's registry backend against the registry of the current
// user (under Wine, the throwaway registry of the test's own prefix).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry_backend_win.h"

namespace {

using qm::platform::RegistryError;
using qm::platform::RegistryKey;

// Both this path and the real settings path are relative to HKEY_CURRENT_USER. The fixture wipes
// this key around each of its tests, so nothing worth keeping may live under it.
const wchar_t kScratchKey[] = L"Software\\Velquist\\QmLaserTest";

// Return codes are ignored on purpose of use: a key that is already absent is the wanted end
// state. RegDeleteTreeW goes first because RegDeleteKeyW refuses a key that still has subkeys.
void deleteKey(const wchar_t *subKey)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, subKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, subKey);
}

// A key that exists but cannot be opened for reading also counts as absent here.
bool keyExists(const wchar_t *subKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Stores raw data as it stands, as another program or an edit by hand could.
void setRaw(const wchar_t *subKey, const wchar_t *name, DWORD type, const void *data, DWORD size)
{
    // The value is written before any RegistryKey exists in the tests, so this call also has to
    // create the subkey. A failed ASSERT returns from this helper only; the calling test runs on
    // with the failure recorded.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, subKey, name, type, data, size), ERROR_SUCCESS);
}

struct StoredValue {
    DWORD type;
    std::vector<BYTE> data;
};

// Reads the key through the Win32 API rather than through RegistryKey, so the backend's writes are
// checked independently of its reads. A key that cannot be opened gives an empty map. Unlike
// registry names, the map's keys are case-sensitive, so look a value up in the case it was first
// stored with.
std::map<std::wstring, StoredValue> allValues(const wchar_t *subKey)
{
    std::map<std::wstring, StoredValue> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    // The loop ends on any error, not just at the end of the list. A name over 255 characters or
    // data over 512 bytes would therefore cut the result short, so test values must stay within
    // these sizes.
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // RegEnumValueW overwrites both lengths with the actual ones, so they must be reset to the
        // full buffer size on every pass. The returned name length leaves out the terminating
        // null.
        DWORD nameLength = 256;
        BYTE data[512];
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        values[std::wstring(name, nameLength)] = StoredValue{type, std::vector<BYTE>(data, data + size)};
    }
    RegCloseKey(key);
    return values;
}

// A REG_DWORD is stored low byte first: 100 becomes 64 00 00 00 in hex.
std::vector<BYTE> dwordData(uint32_t value)
{
    return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

// The terminating null is part of the expected data: "0.05" gives (4 + 1) * 2 = 10 bytes with the
// two-byte wchar_t of Windows.
std::vector<BYTE> stringData(const std::wstring &text)
{
    const auto *bytes = reinterpret_cast<const BYTE *>(text.c_str());
    return std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
}

class RegistryBackend : public testing::Test {
protected:
    // Clearing before as well as after removes what an interrupted earlier run left behind.
    void SetUp() override { deleteKey(kScratchKey); }
    void TearDown() override { deleteKey(kScratchKey); }
};

// A first start writes every default into the settings key itself. The key
// must not exist yet: on a real Windows machine it holds an operator's
// settings, which this test leaves alone.
TEST(RegistrySettingsKey, FirstStartCreatesTheThirtyThreeValuesWithTheirTypes)
{
    // The skip must come before anything is written, since the test later deletes this whole key.
    if (keyExists(RegistryKey::kSettingsSubKey))
        GTEST_SKIP() << "HKCU\\Software\\Velquist\\QmLaser exists already";
    const std::vector<std::pair<std::wstring, int32_t>> integers = {
        {L"Auto Mode", 0}, {L"Serial Port", 2},  {L"Position Type", 4}, {L"Seal Size", 4}, {L"Speed", 100},
        {L"Power", 30},    {L"LowPower", 20},    {L"Power100", 50},     {L"Power255", 100}, {L"HomeXposn", 50},
        {L"HomeYposn", 50}, {L"GradeMode", 0},   {L"Double Speed", 0},
    };
    std::vector<std::pair<std::wstring, std::wstring>> strings;
    // Point 3, for example, expects "103" for both XPosition3 and YPosition3. The nine pairs and
    // the two strings below make 20, which with the 13 integers gives the 33 values checked later.
    for (int point = 0; point < 9; ++point) {
        strings.emplace_back(L"XPosition" + std::to_wstring(point), std::to_wstring(100 + point));
        strings.emplace_back(L"YPosition" + std::to_wstring(point), std::to_wstring(100 + point));
    }
    strings.emplace_back(L"Test Pitch", L"0.05");
    strings.emplace_back(L"GradeWidth", L"0.50");
    {
        // The inner block ends the key object's lifetime before the key is enumerated and deleted.
        RegistryKey key(HKEY_CURRENT_USER, RegistryKey::kSettingsSubKey);
        ASSERT_TRUE(key.isOpen()) << "error " << key.openError();
        for (const auto &[name, value] : integers) {
            if (!key.hasValue(name)) {
                EXPECT_TRUE(key.writeInteger(name, value).ok());
            }
        }
        for (const auto &[name, value] : strings) {
            if (!key.hasValue(name)) {
                EXPECT_TRUE(key.writeString(name, value).ok());
            }
        }
    }

    // The values are copied and the key deleted before any check, so a failing ASSERT below cannot
    // leave the key behind and make the next run skip.
    const std::map<std::wstring, StoredValue> stored = allValues(RegistryKey::kSettingsSubKey);
    deleteKey(RegistryKey::kSettingsSubKey);
    EXPECT_EQ(stored.size(), 33u);
    for (const auto &[name, value] : integers) {
        // Presence is asserted first because at() throws for a missing name.
        ASSERT_TRUE(stored.count(name)) << std::string(name.begin(), name.end());
        EXPECT_EQ(stored.at(name).type, DWORD(REG_DWORD)) << std::string(name.begin(), name.end());
        EXPECT_EQ(stored.at(name).data, dwordData(static_cast<uint32_t>(value)));
    }
    for (const auto &[name, value] : strings) {
        ASSERT_TRUE(stored.count(name)) << std::string(name.begin(), name.end());
        EXPECT_EQ(stored.at(name).type, DWORD(REG_SZ)) << std::string(name.begin(), name.end());
        EXPECT_EQ(stored.at(name).data, stringData(value));
    }
}

TEST_F(RegistryBackend, ValuesComeBackAsWrittenAndNamesIgnoreCase)
{
    RegistryKey key(HKEY_CURRENT_USER, kScratchKey);
    ASSERT_TRUE(key.isOpen());
    // A negative number and INT32_MAX show that the sign and the full range survive storage as an
    // unsigned DWORD.
    EXPECT_TRUE(key.writeInteger(L"Speed", -5).ok());
    EXPECT_TRUE(key.writeInteger(L"Power", INT32_MAX).ok());
    EXPECT_TRUE(key.writeString(L"XPosition0", L"123.46").ok());
    EXPECT_TRUE(key.writeString(L"Note", L"\u83ef\u5eb7 seal").ok());
    EXPECT_TRUE(key.writeString(L"Empty", L"").ok());
    EXPECT_EQ(key.readInteger(L"speed").value, -5);
    EXPECT_EQ(key.readInteger(L"Power").value, INT32_MAX);
    EXPECT_EQ(key.readString(L"XPOSITION0").value, L"123.46");
    EXPECT_EQ(key.readString(L"Note").value, L"\u83ef\u5eb7 seal");
    EXPECT_EQ(key.readString(L"Empty").value, L"");
    EXPECT_TRUE(key.hasValue(L"SPEED"));
    EXPECT_FALSE(key.hasValue(L"Speed2"));
    // A write of the other type replaces the value and its type.
    EXPECT_TRUE(key.writeString(L"Speed", L"7").ok());
    EXPECT_EQ(allValues(kScratchKey).at(L"Speed").type, DWORD(REG_SZ));
}

// Returns the kind of error a read reports, and checks that the error carries the requested name.
// If the read succeeds, it records a failure and returns CannotWrite, a kind no caller here
// expects from a read.
RegistryError::Kind readFailure(const RegistryKey &key, const std::wstring &name, bool asInteger)
{
    const std::optional<RegistryError> error = asInteger ? key.readInteger(name).error : key.readString(name).error;
    if (!error) {
        ADD_FAILURE() << "no error reading " << std::string(name.begin(), name.end());
        return RegistryError::Kind::CannotWrite;
    }
    EXPECT_EQ(error->valueName, name);
    return error->kind;
}

TEST_F(RegistryBackend, DwordAndStringAreKeptApart)
{
    const DWORD speed = 100;
    const uint16_t shortData = 100;
    // Two characters and no null, so four bytes are stored.
    const wchar_t unterminated[] = {L'1', L'2'};
    // Eight bytes are three characters plus the null, at two bytes each.
    setRaw(kScratchKey, L"Speed", REG_SZ, L"100", 8);
    setRaw(kScratchKey, L"XPosition0", REG_DWORD, &speed, sizeof speed);
    setRaw(kScratchKey, L"Power", REG_DWORD, &shortData, sizeof shortData);
    setRaw(kScratchKey, L"LowPower", REG_BINARY, &speed, sizeof speed);
    setRaw(kScratchKey, L"YPosition0", REG_SZ, unterminated, sizeof unterminated);
    RegistryKey key(HKEY_CURRENT_USER, kScratchKey);

    using Kind = RegistryError::Kind;
    EXPECT_EQ(readFailure(key, L"Speed", true), Kind::WrongType);       // a string where a number belongs
    EXPECT_EQ(readFailure(key, L"XPosition0", false), Kind::WrongType); // a number where a string belongs
    EXPECT_EQ(readFailure(key, L"Power", true), Kind::CannotRead);      // a DWORD of two bytes
    EXPECT_EQ(readFailure(key, L"LowPower", true), Kind::WrongType);    // binary data
    EXPECT_EQ(readFailure(key, L"Missing", true), Kind::CannotRead);
    EXPECT_EQ(readFailure(key, L"Missing", false), Kind::CannotRead);
    // A string stored without its terminating null still reads whole.
    EXPECT_EQ(key.readString(L"YPosition0").value, L"12");
}

// A key that can be neither opened nor created (here: a non-volatile key
// under a volatile one) fails the first write, naming the value.
TEST_F(RegistryBackend, AValueThatCannotBeWrittenIsReportedWithItsName)
{
    HKEY parent = nullptr;
    // Windows allows only volatile subkeys under a volatile key, which makes the backend's own
    // creation below fail. Closing the handle does not remove the parent; TearDown does.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kScratchKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &parent, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(parent);
    RegistryKey key(HKEY_CURRENT_USER, std::wstring(kScratchKey) + L"\\QmLaser");
    ASSERT_FALSE(key.isOpen());
    EXPECT_NE(key.openError(), ERROR_SUCCESS);
    EXPECT_FALSE(key.hasValue(L"Auto Mode"));
    // The object stays usable after a failed open: hasValue answers false, and a write returns the
    // error saved from opening.
    const std::optional<RegistryError> error = key.writeInteger(L"Auto Mode", 0).error;
    ASSERT_TRUE(error) << "the write did not fail";
    EXPECT_EQ(error->kind, RegistryError::Kind::CannotWrite);
    EXPECT_EQ(error->valueName, L"Auto Mode");
    EXPECT_EQ(error->systemError, key.openError());
    EXPECT_FALSE(key.writeString(L"XPosition0", L"100").ok());
}

}  // namespace
