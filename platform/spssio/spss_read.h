// Reading a system file into memory through libreadstat: the dictionary, the
// value labels and the cases, column by column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/spssio/spss_file.h"

namespace qvplatform {

// Where the parser takes the file's bytes from.
class SpssSource {
public:
    virtual ~SpssSource() = default;
    // Up to `bytes` bytes at the position; false when reading failed (the end
    // of the file is not a failure: fewer bytes, or none).
    virtual bool Read(void* buffer, size_t bytes, size_t& got) = 0;
    // Moves to offset from the start (whence 0), the position (1) or the end
    // (2); false for a position before the start.
    virtual bool Seek(int64_t offset, int whence, int64_t& position) = 0;
    // True once a read of the underlying file failed (not merely ended).
    virtual bool Failed() const { return false; }
};

// Bytes held in memory, as the fuzz target hands them.
class SpssMemorySource final : public SpssSource {
public:
    explicit SpssMemorySource(std::string_view bytes) : bytes_(bytes) {}
    bool Read(void* buffer, size_t bytes, size_t& got) override;
    bool Seek(int64_t offset, int whence, int64_t& position) override;

private:
    std::string_view bytes_;
    size_t position_ = 0;
};

// Reads the whole file into `file` (its variables with their values, and
// caseCount). SPSS_OK, SPSS_BAD_FILE for bytes that are not a sound system
// file (cut short, counts past the data, widths that do not add up),
// SPSS_READ_FAILED when the source failed, SPSS_NO_MEMORY. Texts come out as
// valid UTF-8 whatever the file's code page; a string value longer than its
// variable is cut at a character.
int ReadSpssFile(SpssSource& source, SpssFile& file);

} // namespace qvplatform
