/*
 * Keeps the callbacks lent by the frame in one shared record, which starts with functions that do
 * nothing. Callers reach them through WindowParts.
 */
#include "app/worksheet/window_part_services.h"

#include "app/base/service_record.h"

namespace {

bool NoFontDialog(int32_t, LOGFONTW&, COLORREF&) { return false; }
void NoTooltip(HWND, int32_t) {}

constexpr WindowPartServices kNoFrame = {NoFontDialog, NoTooltip, NoTooltip};

void Complete(WindowPartServices& services)
{
    // Each null member gets its default separately, so a frame may lend only some of the services
    // and keep those it gave.
    if (services.ChooseFontDialog == nullptr) services.ChooseFontDialog = kNoFrame.ChooseFontDialog;
    if (services.AddWindowTooltip == nullptr) services.AddWindowTooltip = kNoFrame.AddWindowTooltip;
    if (services.RemoveWindowTooltip == nullptr) services.RemoveWindowTooltip = kNoFrame.RemoveWindowTooltip;
}

constinit ServiceRecord<WindowPartServices> gRecord(kNoFrame, Complete);

} // namespace

void SetWindowPartServices(const WindowPartServices& services) { gRecord.Set(services); }

bool IsWindowPartServicesFilled() { return gRecord.IsFilled(); }

const WindowPartServices& WindowParts() { return gRecord.Get(); }
