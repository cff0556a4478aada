// The document's record streams as the tests write and read them by hand
// (each record its length and its tag in 16 bits, then its bytes), and a
// compound file in memory that holds one such stream.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/storage_stream.h"
#include "platform/storage.h"

namespace qvtest {

// The bytes of a value as it stands in memory.
template <typename T> std::string BytesOf(T v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }

// A stream written record by record; `Self` adds the records of its own
// kind.
template <typename Self> struct RecordWriter {
    std::string bytes;
    Self& Record(uint16_t tag, const std::string& data)
    {
        const uint16_t n = static_cast<uint16_t>(data.size());
        bytes.append(reinterpret_cast<const char*>(&n), 2);
        bytes.append(reinterpret_cast<const char*>(&tag), 2);
        bytes += data;
        return static_cast<Self&>(*this);
    }
    template <typename T> static std::string Of(T v) { return BytesOf(v); }
};

// The tags of a stream's records, in order.
inline std::vector<uint16_t> RecordTags(const std::string& bytes)
{
    std::vector<uint16_t> tags;
    for (size_t at = 0; at + 4 <= bytes.size();) {
        uint16_t n = 0, tag = 0;
        std::memcpy(&n, bytes.data() + at, 2);
        std::memcpy(&tag, bytes.data() + at + 2, 2);
        tags.push_back(tag);
        at += 4 + n;
    }
    return tags;
}

// An in-memory compound file with the one stream of the name, written
// compressed as the document writes it, or raw.
class MemoryStreamStorage {
public:
    explicit MemoryStreamStorage(const char16_t* streamName) : name_(streamName)
    {
        StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE, 0,
                         &storage_);
    }
    ~MemoryStreamStorage()
    {
        if (storage_) storage_->Release();
    }
    MemoryStreamStorage(const MemoryStreamStorage&) = delete;
    MemoryStreamStorage& operator=(const MemoryStreamStorage&) = delete;

    void Put(const std::string& bytes, bool compressed = true)
    {
        if (compressed) {
            StorageStream* stream = CreateStorageStream(storage_, name_, true);
            WriteStreamBytes(stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
            CloseStorageStream(stream);
            return;
        }
        IStream* raw = nullptr;
        storage_->CreateStream(name_, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &raw);
        ULONG written = 0;
        raw->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
        raw->Release();
    }
    // The stream inflated, as the reader sees it.
    std::string Inflated()
    {
        StorageStream* stream = OpenStorageStream(storage_, name_, true);
        std::string bytes;
        char buffer[4096];
        for (uint32_t got; stream && (got = ReadStreamBytes(stream, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, got);
        CloseStorageStream(stream);
        return bytes;
    }
    IStorage* get() const { return storage_; }

private:
    const char16_t* name_;
    IStorage* storage_ = nullptr;
};

} // namespace qvtest
