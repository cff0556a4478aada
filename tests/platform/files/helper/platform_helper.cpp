// A second process for the layer's tests: it takes hold of a file, a
// compound file, a named mapping or the registry, says so on one line, and
// keeps holding until it is killed.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/storage.h"

namespace {

std::u16string Wide(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return out;
}

void Say(const char* line)
{
    printf("%s\n", line);
    fflush(stdout);
}

[[noreturn]] void HoldForever()
{
    for (;;) pause();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const std::string command = argv[1];
    const std::u16string name = Wide(argv[2]);
    if (command == "hold-file") {
        HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        Say(file == INVALID_HANDLE_VALUE ? "failed" : "held");
        HoldForever();
    }
    if (command == "hold-storage") {
        IStorage* storage = nullptr;
        const HRESULT hr = StgOpenStorage(name.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage);
        Say(SUCCEEDED(hr) ? "held" : "failed");
        HoldForever();
    }
    if (command == "mapping" && argc >= 4) {
        HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1024, name.c_str());
        const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
        char* view = mapping ? static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
        if (!view) {
            Say("failed");
            HoldForever();
        }
        strncpy(view, argv[3], 1023);
        Say(existed ? "existed" : "created");
        HoldForever();
    }
    if (command == "registry-read" && argc >= 4) {
        // Prints the value's type and bytes in hexadecimal, read by a fresh
        // process from the registry's file.
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            Say("no key");
            return 1;
        }
        const std::u16string valueName = Wide(argv[3]);
        DWORD type = 0, size = 0;
        if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
            Say("no value");
            return 1;
        }
        std::string bytes(size, '\0');
        RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size);
        printf("%u", type);
        for (unsigned char b : bytes) printf(" %02x", b);
        printf("\n");
        return 0;
    }
    if (command == "registry-writes") {
        // Rewrites one key's values without end, each write larger than the
        // one before, so that a kill lands in the middle of some write.
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
            Say("failed");
            return 1;
        }
        std::string bytes;
        for (unsigned round = 0;; ++round) {
            bytes.append(4096, static_cast<char>('a' + round % 26));
            RegSetValueExW(key, u"Bulk", 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size()));
            if (round == 0) Say("writing");
        }
    }
    return 2;
}
