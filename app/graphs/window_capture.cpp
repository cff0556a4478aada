/*
 * Refuses the request by setting ERROR_CALL_NOT_IMPLEMENTED as the last error and returning false.
 */
#include "app/graphs/window_capture.h"

#include "platform/core.h"

bool CaptureWindowToFile(HWND /*window*/)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
}
