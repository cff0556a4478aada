/*
 * Exercises a registry that keeps the user's tree in a text file in the test's configuration
 * folder. The tests write through the Win32 registry calls, then look at the outcome in three
 * ways: through the same calls, in the bytes of the file, and from a separate helper process. One
 * shared set of typed values is written and compared again after a restart, a killed writer or a
 * failed save. Writing that set requires that the program's key does not exist yet, so it comes
 * first in the tests that use it.
 */
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "platform/peer_process.h"

namespace {

const char16_t* kProgramKey = u"Software\\Quorvel Software\\Quorvel";

// One value as the registry should hold it. The data is kept as raw bytes with its own length, so
// embedded zeros and an empty value compare exactly.
struct TypedValue {
    const char16_t* name;
    DWORD type;
    std::string bytes;
};

// Text data is stored with its terminating zero, hence size + 1 units of two bytes: "-1" becomes 6
// bytes. c_str() guarantees that the extra unit is there to be read.
std::string Utf16Bytes(const std::u16string& text)
{
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2);
}

// One value for each kind of data the tests care about, with bytes that a line-based text file
// could trip over: sop1 holds a zero, a line feed, a space, a percent sign and a backslash. The
// last entry has an empty name, which stands for the key's default value.
std::vector<TypedValue> Samples()
{
    const DWORD dword = 0xDEADBEEF;
    const QWORD qword = 0x0123456789ABCDEFULL;
    // List needs its explicit length of 8, because a plain literal would end at the first zero.
    // Utf16Bytes then adds the second closing zero that ends a REG_MULTI_SZ, giving 18 bytes.
    return {
        {u"windowx", REG_SZ, Utf16Bytes(u"-1")},
        {u"Path", REG_EXPAND_SZ, Utf16Bytes(u"%HOME%\\data")},
        {u"List", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"one\0two\0", 8))},
        {u"Count", REG_DWORD, std::string(reinterpret_cast<const char*>(&dword), 4)},
        {u"Big", REG_QWORD, std::string(reinterpret_cast<const char*>(&qword), 8)},
        {u"sop1", REG_BINARY, std::string("\x03\x00\xFF\n %\\", 7)},
        {u"Empty", REG_BINARY, std::string()},
        {u"", REG_SZ, Utf16Bytes(u"the default value")},
    };
}

// Fails when the key is already there, because the disposition must say that it was newly created.
// The function returns void since the ASSERT macros leave only the function they stand in; the
// calling test carries on after such a failure.
void WriteSamples()
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    for (const TypedValue& v : Samples()) {
        ASSERT_EQ(RegSetValueExW(key, v.name, 0, v.type, reinterpret_cast<const BYTE*>(v.bytes.data()),
                                 static_cast<DWORD>(v.bytes.size())),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
}

// Opens the key in a different mix of upper and lower case than WriteSamples used, so each call
// also checks that key names are matched without regard to case.
void ExpectSamples()
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\QUORVEL SOFTWARE\\quorvel", 0, KEY_READ, &key), ERROR_SUCCESS);
    for (const TypedValue& v : Samples()) {
        DWORD type = 0, size = 0;
        // Without a buffer the call answers only type and size. The second call fills a buffer of
        // just that size, and comparing the strings then checks length and content at once.
        ASSERT_EQ(RegQueryValueExW(key, v.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, v.type);
        std::string bytes(size, '\0');
        ASSERT_EQ(RegQueryValueExW(key, v.name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size), ERROR_SUCCESS);
        EXPECT_EQ(bytes, v.bytes);
    }
    RegCloseKey(key);
}

TEST(Registry, ValuesOfEveryTypeSurviveARestart)
{
    WriteSamples();
    ExpectSamples();
    // A new process reads the tree from its file.
    const std::string path = qvtest::ConfigFolder() + "/registry-user.qvreg";
    EXPECT_NE(qvtest::ReadFile(path).find("QVREG 1\n"), std::string::npos);
    for (const TypedValue& v : Samples()) {
        // The helper is expected to print the type number, then a space and two hex digits for
        // each byte. Count, a REG_DWORD, reads "4 ef be ad de" on a little-endian machine, and
        // Empty is a bare "3".
        std::string expected = std::to_string(v.type);
        // The loop variable is unsigned so that a byte such as FF prints as two digits. A signed
        // char would be widened to ffffffff and cut by the four-character buffer.
        for (unsigned char b : v.bytes) {
            char hex[4];
            snprintf(hex, sizeof hex, " %02x", b);
            expected += hex;
        }
        const std::u16string name16 = v.name;
        // Narrowing unit by unit is right only for ASCII names, which the samples keep to.
        const std::string name(name16.begin(), name16.end());
        EXPECT_EQ(qvtest::RunProgram({qvtest::HelperPath(), "registry-read", "Software\\Quorvel Software\\Quorvel", name}),
                  expected + "\n")
            << name;
    }
}

TEST(Registry, KeysSubkeysEnumerationAndDeletion)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The last name creates two levels in one call, gamma and deep below it. Only gamma counts as
    // a direct subkey, so the total is three.
    for (const char16_t* name : {u"beta", u"Alpha", u"gamma\\deep"}) {
        HKEY child = nullptr;
        ASSERT_EQ(RegCreateKeyExW(key, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr), ERROR_SUCCESS);
        RegCloseKey(child);
    }
    const DWORD one = 1, two = 2;
    RegSetValueExW(key, u"zeta", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegSetValueExW(key, u"eta", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4);
    RegSetValueExW(key, u"ZETA", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4); // same value, new data

    DWORD subKeys = 0, values = 0, longestKey = 0, longestValue = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &longestKey, nullptr, &values, &longestValue,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(values, 2u);
    // Longest names are counted in characters without the closing zero: 5 for Alpha or gamma, 4
    // for zeta.
    EXPECT_EQ(longestKey, 5u);
    EXPECT_EQ(longestValue, 4u);

    std::vector<std::u16string> names;
    WCHAR name[64];
    for (DWORD i = 0;; ++i) {
        // The size is both input and output: it goes in as the room in the buffer and comes back
        // as the length of the name. It must be set again on each pass, or a short name would
        // shrink the room for the next one.
        DWORD size = 64;
        const LSTATUS status = RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(status, ERROR_SUCCESS);
        names.emplace_back(name, size);
    }
    // Subkeys come back sorted by name, not in the order of creation, in which beta was first.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));
    // Alpha needs six units with its closing zero, so room for three is refused.
    DWORD small = 3;
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &small, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    DWORD size = 64, type = 0, data = 0, dataSize = 4;
    ASSERT_EQ(RegEnumValueW(key, 0, name, &size, nullptr, &type, reinterpret_cast<BYTE*>(&data), &dataSize), ERROR_SUCCESS);
    // The later write as ZETA replaced the data, 1 by 2, but kept both the position and the
    // spelling of the first write.
    EXPECT_EQ(std::u16string(name), u"zeta") << "values keep the order they were first written in";
    EXPECT_EQ(data, 2u);
    size = 64;
    EXPECT_EQ(RegEnumValueW(key, 2, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    EXPECT_EQ(RegDeleteKeyW(key, u"gamma"), ERROR_ACCESS_DENIED) << "a key with subkeys stays";
    EXPECT_EQ(RegDeleteKeyW(key, u"gamma\\deep"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(key, u"gamma"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(key, u"gamma"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(key, u"Eta"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"eta"), ERROR_FILE_NOT_FOUND);
    // Alpha and beta are still below the key at this point, so a call meant for empty keys must
    // refuse. The new key made next has nothing below it and goes.
    EXPECT_EQ(SHDeleteEmptyKeyW(HKEY_CURRENT_USER, u"Software\\Test"), ERROR_KEY_HAS_CHILDREN);
    HKEY empty = nullptr;
    RegCreateKeyExW(key, u"empty", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &empty, nullptr);
    RegCloseKey(empty);
    EXPECT_EQ(SHDeleteEmptyKeyW(key, u"empty"), ERROR_SUCCESS);
    // Removes the key with its remaining subkeys while a handle to it is still open. That handle
    // then answers ERROR_KEY_DELETED to writes but must still be closed.
    EXPECT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Test"), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, u"late", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_KEY_DELETED);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Test", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x1234)), ERROR_INVALID_HANDLE);
}

TEST(Registry, AccessRightsAndMissingValues)
{
    WriteSamples();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    const DWORD one = 1;
    EXPECT_EQ(RegSetValueExW(key, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
    // Two bytes are too few for "-1", which takes two characters and a zero, 6 bytes in all. The
    // call fails but still reports that size, so a caller can allocate and ask again.
    DWORD type = 0, size = 2;
    BYTE small[2];
    EXPECT_EQ(RegQueryValueExW(key, u"windowx", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u) << "the size needed";
    EXPECT_EQ(RegQueryValueExW(key, u"nothing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    // Opened for writing this time, so that the refusal below comes from the length, 3 bytes for a
    // four-byte REG_DWORD, and not from the access rights.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 3), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

// Text set through an 8-bit call is held as UTF-16: the single byte E9 reads back as U+00E9
// through the wide call and as E9 again through the 8-bit one. The size counts 8-bit bytes there,
// 5 with the closing zero.
TEST(Registry, EightBitCallsConvertTextValues)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char text[] = "Caf\xE9";
    ASSERT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
    WCHAR wide[16];
    DWORD size = sizeof wide;
    ASSERT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(wide), u"Caf\u00E9");
    char back[16];
    size = sizeof back;
    ASSERT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(back), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof text);
    EXPECT_STREQ(back, text);
    RegCloseKey(key);
}

TEST(Registry, ClassesRootIsTheMachinesClassesKey)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u".qv1", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string value = Utf16Bytes(u"QuorvelDataFile");
    // A null name here and the empty name in the query below mean the same thing, the key's
    // default value.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()), static_cast<DWORD>(value.size()));
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.qv1", 0, KEY_READ, &key), ERROR_SUCCESS);
    WCHAR text[32];
    DWORD size = sizeof text;
    ASSERT_EQ(RegQueryValueExW(key, u"", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"QuorvelDataFile");
    RegCloseKey(key);
    // Shows that the classes key was written to the machine's tree alone and did not appear in the
    // user's.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\.qv1", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, AKilledWriterLeavesThePreviousTree)
{
    WriteSamples();
    // The helper rewrites the tree over and over; it is killed in the midst.
    qvtest::Helper writer({"registry-writes", "Software\\Quorvel Software\\Busy"});
    // Waiting for the line makes sure that the helper is running and at its work before the clock
    // starts. The pause then lets it get through some saves, so that the kill can fall within one.
    ASSERT_EQ(writer.WaitForLine(), "writing");
    usleep(100000);
    writer.Kill();
    ExpectSamples();
    HKEY key = nullptr;
    // Only the helper writes this key, so opening it also shows that this process takes up a tree
    // that another process saved.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Quorvel Software\\Busy", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"Bulk", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size % 4096, 0u) << "some whole write of the killed process, never a part of one";
    RegCloseKey(key);
}

TEST(Registry, ADamagedFileIsReadAsFarAsItIsSound)
{
    const std::string path = qvtest::ConfigFolder() + "/registry-user.qvreg";
    qvtest::WriteFile(path,
                      "QVREG 1\n"
                      "K \\ 0\n"
                      "K \\Software\\Good 0\n"
                      "V =Kept 4 01000000\n"
                      "V =Odd 3 ABC\n"          // odd number of hex digits
                      "V =Bad%ZZ 1 -\n"         // broken escape
                      "nonsense line\n"
                      "K \\Software\\\\Empty 0\n" // empty key name
                      "V =Third 4 03000000\n"    // belongs to the broken key: dropped
                      "K \\Software\\Also 0\n"
                      "V =Cut 4 0200");          // cut off: no line end
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Good", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr, nullptr);
    // Only Kept survives under Good. Third must not be counted here either: a value after a broken
    // key line is dropped, not added to the last key that could be read.
    EXPECT_EQ(values, 1u);
    DWORD kept = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&kept), &size), ERROR_SUCCESS);
    // Data is written byte by byte in hex, lowest byte first, so 01000000 is 1.
    EXPECT_EQ(kept, 1u);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Also", 0, KEY_READ, &key), ERROR_SUCCESS);
    // The key Also was complete and opens, while its unfinished last line is ignored.
    EXPECT_EQ(RegQueryValueExW(key, u"Cut", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    // The length is given because the text starts with a zero byte. Without the header line
    // nothing is taken from the file, and the key is simply not found.
    qvtest::WriteFile(path, std::string("\0\xFF garbage", 10));
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Good", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// Files of the configuration folder that a write of the user's tree left
// beside it (its temporary files are the tree's name and a suffix).
int LeftOverTemporaryFiles()
{
    int found = 0;
    DIR* dir = opendir(qvtest::ConfigFolder().c_str());
    // A folder that cannot be opened ends the loop at once and counts as no files.
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        if (std::string(entry->d_name).rfind("registry-user.qvreg.~", 0) == 0) ++found;
    }
    if (dir) closedir(dir);
    return found;
}

// Makes the nth call of one kind fail during a save, for n = 1, 2, 3 and so on, until a save
// finishes without reaching the fault. If a save made three flushes, n = 1 to 3 would strike and n
// = 4 would go through. After each failure the file, the folder and the values must be as they
// were before.
TEST(Registry, EveryWriteFlushAndRenameOfASaveCanFail)
{
    WriteSamples();
    const std::string path = qvtest::ConfigFolder() + "/registry-user.qvreg";
    std::string before = qvtest::ReadFile(path);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    const std::string changed = Utf16Bytes(u"a new value, longer than the old one");
    const std::string old = Utf16Bytes(u"-1");
    const auto set = [&](const std::string& bytes) {
        return RegSetValueExW(key, u"windowx", 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                              static_cast<DWORD>(bytes.size()));
    };
    // Small pieces make the save of the tree many writes.
    QvSetWriteAllPiece(64);
    for (UINT call : {QV_FAULT_WRITEFILE, QV_FAULT_FLUSHFILEBUFFERS, QV_FAULT_MOVEFILEEX}) {
        for (UINT n = 1;; ++n) {
            ASSERT_LT(n, 100u) << "a save of a small tree takes a few dozen calls";
            QvFailFileCall(call, n);
            const LSTATUS status = set(changed);
            // A count of 0 switches the fault off, and the answer 0 is taken to mean that it had
            // struck. This must come before the old value is set again, or that save could hit a
            // fault still waiting.
            const bool struck = QvFailFileCall(call, 0) == 0;
            if (!struck) {
                // The save made fewer than n such calls: it went through.
                EXPECT_EQ(status, ERROR_SUCCESS) << call << " " << n;
                EXPECT_GT(n, 1u) << "every save makes each call at least once";
                // The old value again (with a new time of the key's last
                // write), for the next call.
                ASSERT_EQ(set(old), ERROR_SUCCESS);
                before = qvtest::ReadFile(path);
                break;
            }
            EXPECT_EQ(status, ERROR_DISK_FULL) << call << " " << n;
            EXPECT_EQ(qvtest::ReadFile(path), before) << call << " " << n;
            EXPECT_EQ(LeftOverTemporaryFiles(), 0) << call << " " << n;
            // Reads through the registry calls, so the value held by the running process must have
            // gone back to "-1" too, not just the file.
            ExpectSamples();
        }
    }
    QvSetWriteAllPiece(0);
    RegCloseKey(key);
    EXPECT_EQ(qvtest::ReadFile(path), before);
}

} // namespace
