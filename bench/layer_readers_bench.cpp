// The layer's readers of stored bytes on wide inputs: a compound-file
// storage of n entries, a registry key of n values, and listing n subkeys
// of a key one call at a time. Goal: each linear in n, from 10^4 to 10^5
// within a factor of 2 (the time per entry at 10^5 at most twice that at
// 10^4).
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "platform/registry.h"
#include "platform/registry/registry_tree.h"
#include "platform/storage/compound_format.h"

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

void OpenWideStorage(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    qvplatform::CompoundNode root;
    root.isStorage = true;
    for (size_t i = 0; i < n; ++i) {
        auto stream = std::make_shared<qvplatform::CompoundNode>();
        stream->name = Wide("E" + std::to_string(i));
        stream->data.assign(1, static_cast<uint8_t>(i));
        root.children.push_back(std::move(stream));
    }
    const std::string file = qvplatform::WriteCompoundFile(root);
    for (auto _ : state) {
        auto back = std::make_unique<qvplatform::CompoundNode>();
        if (qvplatform::ReadCompoundFile(file, *back) != S_OK || back->children.size() != n) {
            state.SkipWithError("the file did not read back");
            break;
        }
        // Freeing the tree is the closing of the file, not its reading.
        state.PauseTiming();
        back.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(OpenWideStorage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

std::string KeyOfValues(size_t n)
{
    std::string text = "QVREG 1\nK \\ 0\nK \\Software\\Bench 0\n";
    for (size_t i = 0; i < n; ++i) text += "V =Value" + std::to_string(i) + " 4 01000000\n";
    return text;
}

void ReadManyValues(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const std::string file = KeyOfValues(n);
    for (auto _ : state) {
        qvplatform::RegistryTree tree = qvplatform::RegistryTree::Parse(file);
        benchmark::DoNotOptimize(tree.root());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(ReadManyValues)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A registry of its own in a scratch configuration folder.
void EnumerateManySubkeys(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    char folder[] = "/tmp/qv-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    setenv("QV_CONFIG_HOME", folder, 1);
    std::string text = "QVREG 1\nK \\ 0\nK \\Software\\Bench 0\n";
    for (size_t i = 0; i < n; ++i) text += "K \\Software\\Bench\\Key" + std::to_string(i) + " 0\n";
    const std::string path = std::string(folder) + "/registry-user.qvreg";
    if (FILE* out = fopen(path.c_str(), "wb")) {
        fwrite(text.data(), 1, text.size(), out);
        fclose(out);
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Bench", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        state.SkipWithError("the key did not open");
        return;
    }
    for (auto _ : state) {
        WCHAR name[32];
        size_t listed = 0;
        for (DWORD index = 0;; ++index) {
            DWORD size = 32;
            if (RegEnumKeyExW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            ++listed;
        }
        if (listed != n) state.SkipWithError("not every subkey was listed");
    }
    RegCloseKey(key);
    unlink(path.c_str());
    unlink((path + ".lock").c_str());
    rmdir(folder);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(EnumerateManySubkeys)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
