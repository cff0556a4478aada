// What a handle open for writing holds besides its dictionary: the target's
// replacement file, the private file where the cases wait, and the case
// being filled.
#pragma once

#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/types.h"

namespace qvplatform {

struct SpssWriteState {
    WString target;
    // The replacement of the target, made when the file is opened so that a
    // target that cannot be written is known at once; it becomes the target
    // only when the whole file is in it.
    HANDLE output = INVALID_HANDLE_VALUE;
    WString outputName;
    // The cases, in the layer's private temporary folder; the file goes
    // away when its handle is closed.
    HANDLE cases = INVALID_HANDLE_VALUE;
    WString casesName;
    int compression = 1;
    bool committed = false;
    // A write of the cases failed: the file can no longer be complete.
    bool failed = false;
    // The system's error of the first write that failed, which the calls
    // that fail leave for their caller (GetLastError).
    DWORD error = 0;
    // The case being filled: each variable's bytes at its offset (8 for a
    // number, its width for a string).
    std::vector<size_t> offsets;
    std::vector<unsigned char> record;
    std::vector<unsigned char> blank;
    // Cases not yet handed to the cases file.
    std::vector<unsigned char> pending;

    SpssWriteState() = default;
    SpssWriteState(const SpssWriteState&) = delete;
    SpssWriteState& operator=(const SpssWriteState&) = delete;
    // Whatever is still open is abandoned: the target stays as it was.
    ~SpssWriteState();
};

} // namespace qvplatform
