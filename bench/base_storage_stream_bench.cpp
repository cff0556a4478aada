// Writing and reading 100 MB through a compressed StorageStream, against
// zlib alone on the same 8,000-byte blocks. Goal: the stream within 1.5
// times zlib's time.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "app/base/storage_stream.h"

namespace {

// Sends the same 100 MB through StorageStream and through bare zlib, once in each direction. Data
// builds the bytes on its first call and keeps them. WriteAll fills one stream of a scratch
// storage in pieces of kPiece; the write benchmark times that with the storage's creation and
// release, while the read benchmark does it once beforehand. The total is a whole number of
// pieces, 25,600, but not of blocks: the last of 13,108 holds 1,600 bytes.
constexpr size_t kTotal = 100u << 20;
constexpr size_t kBlock = 8000;
constexpr size_t kPiece = 4096; // what a record writer hands over at a time

// Text-like bytes that compress about as well as stored records do.
const std::string& Data()
{
    static const std::string data = [] {
        std::string bytes(kTotal, '\0');
        uint32_t state = 12345;
        for (size_t i = 0; i < kTotal; ++i) {
            state = state * 1103515245u + 12345u;
            // Uses bits 16 to 19 of the generator, because its lowest four repeat every 16 bytes
            // and would compress far too well. Each run of 64 bytes has 32 values from 0 to 15,
            // then 32 letters from a to p, so a byte carries about four random bits.
            bytes[i] = static_cast<char>((state >> 16) % 16 + (i % 64 < 32 ? 0 : 'a'));
        }
        return bytes;
    }();
    return data;
}

IStorage* ScratchStorage()
{
    IStorage* storage = nullptr;
    // Without a name the storage gets a temporary file, which is deleted at the last Release; the
    // caller owns that reference.
    StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE, 0, &storage);
    return storage;
}

void WriteAll(IStorage* storage)
{
    StorageStream* stream = CreateStorageStream(storage, u"S", true);
    const std::string& data = Data();
    for (size_t at = 0; at < kTotal; at += kPiece) WriteStreamBytes(stream, data.data() + at, kPiece);
    CloseStorageStream(stream);
}

void StorageStreamWrite(benchmark::State& state)
{
    // Builds the data now, or the first timed iteration would include it.
    Data();
    for (auto _ : state) {
        IStorage* storage = ScratchStorage();
        WriteAll(storage);
        storage->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}
BENCHMARK(StorageStreamWrite)->Unit(benchmark::kMillisecond);

void ZlibCompressBlocks(benchmark::State& state)
{
    const std::string& data = Data();
    std::vector<Bytef> out(compressBound(kBlock));
    for (auto _ : state) {
        for (size_t at = 0; at < kTotal; at += kBlock) {
            // Holds the room in out on entry and the compressed size on return, so it has to be
            // set again for every block.
            uLongf length = out.size();
            compress(out.data(), &length, reinterpret_cast<const Bytef*>(data.data() + at),
                     static_cast<uLong>(std::min(kBlock, kTotal - at)));
            benchmark::DoNotOptimize(length);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}
BENCHMARK(ZlibCompressBlocks)->Unit(benchmark::kMillisecond);

void StorageStreamRead(benchmark::State& state)
{
    IStorage* storage = ScratchStorage();
    WriteAll(storage);
    std::vector<char> buffer(kPiece);
    for (auto _ : state) {
        // Opened again in each iteration, so that reading starts from the first byte.
        StorageStream* stream = OpenStorageStream(storage, u"S", true);
        size_t total = 0;
        for (uint32_t got; (got = ReadStreamBytes(stream, buffer.data(), kPiece)) > 0;) total += got;
        benchmark::DoNotOptimize(total);
        CloseStorageStream(stream);
    }
    storage->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}
BENCHMARK(StorageStreamRead)->Unit(benchmark::kMillisecond);

void ZlibUncompressBlocks(benchmark::State& state)
{
    const std::string& data = Data();
    std::vector<std::vector<Bytef>> blocks;
    for (size_t at = 0; at < kTotal; at += kBlock) {
        std::vector<Bytef> out(compressBound(kBlock));
        uLongf length = out.size();
        compress(out.data(), &length, reinterpret_cast<const Bytef*>(data.data() + at),
                 static_cast<uLong>(std::min(kBlock, kTotal - at)));
        // Cuts the block to its compressed size, which the timed loop passes to uncompress as the
        // input length.
        out.resize(length);
        blocks.push_back(std::move(out));
    }
    std::vector<Bytef> plain(65535);
    for (auto _ : state) {
        for (const auto& block : blocks) {
            // Again room on entry and size on return; 65,535 bytes are ample for a block of 8,000.
            uLongf length = plain.size();
            uncompress(plain.data(), &length, block.data(), static_cast<uLong>(block.size()));
            benchmark::DoNotOptimize(length);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}
BENCHMARK(ZlibUncompressBlocks)->Unit(benchmark::kMillisecond);

} // namespace
