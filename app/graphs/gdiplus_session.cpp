/*
 * Holds the GDI+ session token, where nonzero means running; StopGdiplus clears it after the
 * shutdown, so a repeated exit step finds zero and does nothing.
 */
#include "app/graphs/gdiplus_session.h"

#include "app/base/module_exit.h"
#include "platform/gdiplus.h"

namespace {

ULONG_PTR g_gdiplusToken = 0;

} // namespace

void StopGdiplus()
{
    if (g_gdiplusToken != 0) GdiplusShutdown(g_gdiplusToken);
    g_gdiplusToken = 0;
}

bool StartGdiplus(uint32_t& status)
{
    Gdiplus::GdiplusStartupInput input{};
    input.GdiplusVersion = 1;
    const Gdiplus::Status result = GdiplusStartup(&g_gdiplusToken, &input, nullptr);
    status = static_cast<uint32_t>(result);
    if (result != Gdiplus::Ok) return false;
    RegisterModuleExit(StopGdiplus);
    return true;
}
