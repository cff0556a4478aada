// The calling thread's last error, and the translation of Linux errors into
// the platform's error codes (one table for every module of the layer).
#pragma once

#include "platform/core.h"

namespace qvplatform {

DWORD ErrorFromErrno(int linuxError);

// Sets the last error from errno and answers `result`, for one-line failure
// returns: `return FailWithErrno(FALSE);`.
template <typename T>
T FailWithErrno(T result);

template <typename T>
T FailWith(DWORD code, T result)
{
    SetLastError(code);
    return result;
}

} // namespace qvplatform

#include <cerrno>

template <typename T>
T qvplatform::FailWithErrno(T result)
{
    SetLastError(ErrorFromErrno(errno));
    return result;
}
