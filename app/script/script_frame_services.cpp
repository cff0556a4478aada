#include "app/script/script_frame_services.h"

#include "app/base/service_record.h"

namespace {

bool RegisterNoClass(WideView, WNDPROC, HBRUSH) { return false; }
void ShowNoHint(WPARAM, LPARAM, int32_t) {}
void ApplyNoStates(bool) {}
void ShowNoHelp(int32_t) {}
void NoStopButton(bool) {}
// Built on the first call and then kept. Callers get a reference to this one object, so a change
// they make to it lasts.
StoredFont& OwnScriptFont()
{
    static StoredFont font = [] {
        LOGFONTW description{};
        BuildLogFont(10, kFaceConsolas, description);
        StoredFont stored{};
        LogFontToStoredFont(description, stored);
        return stored;
    }();
    return font;
}

void CompleteScriptFrameServices(ScriptFrameServices& services)
{
    if (!services.RegisterWindowClass) services.RegisterWindowClass = RegisterNoClass;
    if (!services.ShowMenuItemHint) services.ShowMenuItemHint = ShowNoHint;
    if (!services.ApplyCommandStates) services.ApplyCommandStates = ApplyNoStates;
    if (!services.ShowHelpTopic) services.ShowHelpTopic = ShowNoHelp;
    if (!services.EnableStopButton) services.EnableStopButton = NoStopButton;
    if (!services.ScriptFontSetting) services.ScriptFontSetting = OwnScriptFont;
}

// The initial entries go by position and must follow the member order of ScriptFrameServices.
constinit ServiceRecord<ScriptFrameServices> gServicesRecord(
    {RegisterNoClass, ShowNoHint, ApplyNoStates, ShowNoHelp, NoStopButton, OwnScriptFont},
    CompleteScriptFrameServices);

} // namespace

void SetScriptFrameServices(const ScriptFrameServices& services) { gServicesRecord.Set(services); }
bool IsScriptFrameServicesFilled() { return gServicesRecord.IsFilled(); }
const ScriptFrameServices& GetScriptFrameServices() { return gServicesRecord.Get(); }

StoredFont& ScriptFontSetting() { return gServicesRecord.Get().ScriptFontSetting(); }
