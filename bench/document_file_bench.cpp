// Saving and opening a document of 1,048,576 rows by 10 columns of numbers,
// against writing and reading the same main-stream bytes through the
// compound-file layer alone (one stream, 64 KiB at a time, committed).
// Goal: the save and the open each within 1.5 times their plain copy. The
// open also clears the sheet and places every cell in the worksheet store,
// which the plain read does not; the store's share is measured alone, from
// the same records in memory.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/document/document_file.h"
#include "app/document/document_save.h"
#include "app/document/modified_flags.h"
#include "app/worksheet/cell_access.h"
#include "bench/bench_sheet.h"
#include "support/compound_storage.h"

namespace {

constexpr int32_t kRows = 1048576;
constexpr int32_t kColumns = 10;
constexpr int64_t kCells = static_cast<int64_t>(kRows) * kColumns;
constexpr DWORD kPiece = 64 * 1024;

std::string Folder()
{
    static const std::string folder = [] {
        std::string name = "/tmp/quorvel_document_bench_XXXXXX";
        return mkdtemp(name.data()) ? name : std::string("/tmp");
    }();
    return folder;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::u16string DocumentPath() { return Wide(Folder() + "/sheet.qv1"); }
std::u16string PlainPath() { return Wide(Folder() + "/plain.qv1"); }

void FillSheet()
{
    StartEmptySheet();
    InitModifiedFlagsModule();
    InitDocumentFileModule();
    for (int32_t c = 0; c < kColumns; ++c)
        for (int32_t r = 0; r < kRows; ++r)
            SetCellNumber(c, r, r * 0.25 + c, -1);
}

// The main stream of the saved document, once.
const std::vector<uint8_t>& MainStreamBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        FillSheet();
        SaveDocument(false, true, WideView(DocumentPath()));
        CloseDocumentFile();
        BYTE isStorage = 0;
        const std::u16string path = DocumentPath();
        IStorage* storage = OpenStorage(path.c_str(), &isStorage);
        IStream* stream = storage ? OpenStream(storage, u"QuorvelData") : nullptr;
        std::vector<uint8_t> data(stream ? FIOLEFileSize(stream) : 0);
        if (stream) FIOLERead(stream, data.data(), static_cast<DWORD>(data.size()));
        CloseStream(&stream);
        if (storage) QvEndStorageSave(&storage, FALSE);
        return data;
    }();
    return bytes;
}

void SetCounters(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MainStreamBytes().size()));
    state.counters["ns_per_cell"] = NanosecondsPerItem(kCells * static_cast<int64_t>(state.iterations()));
}

void DocumentSave(benchmark::State& state)
{
    MainStreamBytes();
    FillSheet();
    for (auto _ : state) {
        // The saved file stays held, as in the program, for the next save.
        if (!SaveDocument(false, true, WideView(DocumentPath()))) state.SkipWithError("save failed");
    }
    CloseDocumentFile();
    SetCounters(state);
}
BENCHMARK(DocumentSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void PlainStreamWrite(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = MainStreamBytes();
    const std::u16string path = PlainPath();
    for (auto _ : state) {
        IStorage* storage = CreateStorage(path.c_str());
        IStream* stream = CreateStream(storage, u"QuorvelData");
        for (size_t at = 0; at < bytes.size(); at += kPiece) {
            const DWORD n = static_cast<DWORD>(std::min<size_t>(kPiece, bytes.size() - at));
            FIOLEWrite(stream, bytes.data() + at, n);
        }
        CloseStream(&stream);
        if (!CloseStorage(&storage)) state.SkipWithError("commit failed");
    }
    SetCounters(state);
}
BENCHMARK(PlainStreamWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void DocumentOpen(benchmark::State& state)
{
    MainStreamBytes();
    for (auto _ : state) {
        if (!OpenDocumentFile(WideView(DocumentPath()))) state.SkipWithError("open failed");
    }
    CloseDocumentFile();
    SetCounters(state);
}
BENCHMARK(DocumentOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

void ClearAndPlaceCellsAlone(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = MainStreamBytes();
    for (auto _ : state) {
        ClearWorksheet(true);
        // The cell records (906) of the main stream, placed as the reader
        // places them.
        for (size_t at = 2; at + 4 <= bytes.size();) {
            uint16_t length = 0, tag = 0;
            std::memcpy(&length, bytes.data() + at, 2);
            std::memcpy(&tag, bytes.data() + at + 2, 2);
            const uint8_t* data = bytes.data() + at + 4;
            at += 4u + length;
            if (tag != 906) continue;
            uint32_t row = 0;
            uint16_t column = 0, n = 0;
            std::memcpy(&row, data, 4);
            std::memcpy(&column, data + 4, 2);
            std::memcpy(&n, data + 6, 2);
            PutCellRecord(column, static_cast<int32_t>(row), data + 8, n);
        }
    }
    SetCounters(state);
}
BENCHMARK(ClearAndPlaceCellsAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void PlainStreamRead(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = MainStreamBytes();
    const std::u16string path = PlainPath();
    {
        IStorage* storage = CreateStorage(path.c_str());
        IStream* stream = CreateStream(storage, u"QuorvelData");
        FIOLEWrite(stream, bytes.data(), static_cast<DWORD>(bytes.size()));
        CloseStream(&stream);
        CloseStorage(&storage);
    }
    std::vector<uint8_t> buffer(kPiece);
    for (auto _ : state) {
        BYTE isStorage = 0;
        IStorage* storage = OpenStorage(path.c_str(), &isStorage);
        IStream* stream = OpenStream(storage, u"QuorvelData");
        size_t total = 0;
        while (const DWORD got = FIOLERead(stream, buffer.data(), kPiece)) total += got;
        benchmark::DoNotOptimize(total);
        CloseStream(&stream);
        QvEndStorageSave(&storage, FALSE);
    }
    SetCounters(state);
    std::remove((Folder() + "/plain.qv1").c_str());
    std::remove((Folder() + "/sheet.qv1").c_str());
    rmdir(Folder().c_str());
}
BENCHMARK(PlainStreamRead)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
