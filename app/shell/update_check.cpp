#include "app/shell/update_check.h"

#include <chrono>

#include "app/base/bounded_strings.h"
#include "app/base/date_time.h"
#include "app/base/dialog_runner.h"
#include "app/base/environment.h"
#include "app/base/icon_buttons.h"
#include "app/base/messages.h"
#include "app/base/program_version.h"
#include "app/base/settings_key.h"
#include "app/shell/application_record.h"
#include "app/shell/context_help.h"
#include "app/shell/splash_screen.h"
#include "app/shell/web_pages.h"
#include "lang/worksheet_ids.h"
#include "lang/shell_ids.h"
#include "platform/net.h"
#include "platform/user.h"
#include "support/url_control.h"

namespace {

constexpr int32_t kUnreachableKind = 1;
constexpr int32_t kNoNewerKind = 2;
constexpr int32_t kNewVersionPage = 5;
constexpr int32_t kHistoryPage = 9;
constexpr int32_t kHoverHelpIcon = 25;
constexpr int32_t kHoverHelpKind = 2;
// A version is a handful of digits: the answer is read no further.
constexpr uint32_t kAnswerBytes = 255;
// The answer is read in small pieces so that a server that trickles it
// out is given up after this long, whatever the client's silence limit.
constexpr uint32_t kReadPiece = 16;
constexpr auto kTotalLimit = std::chrono::seconds(30);
constexpr WCHAR kSecurePrefix[] = u"https://";

bool AutoUpdateOn = true;

bool IsAnswerSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Only a source of the secure web is asked: an answer that came in the
// clear could have been forged on the way.
bool IsSecureSource(WideView source)
{
    const std::u16string_view text = source.view();
    const std::u16string_view prefix(kSecurePrefix);
    if (text.size() <= prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Asks the source; false when it could not be asked or did not answer.
bool FetchVersionAnswer(WideView source, char* answer, uint32_t& length)
{
    length = 0;
    HINTERNET session = InternetOpenW(u"Quorvel", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session) return false;
    HINTERNET file = InternetOpenUrlW(session, source.data(), nullptr, 0,
                                      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    bool ok = file != nullptr;
    const auto deadline = std::chrono::steady_clock::now() + kTotalLimit;
    while (ok && length < kAnswerBytes) {
        if (std::chrono::steady_clock::now() > deadline) {
            ok = false;
            break;
        }
        DWORD piece = kAnswerBytes - length < kReadPiece ? kAnswerBytes - length : kReadPiece;
        DWORD read = 0;
        if (!InternetReadFile(file, answer + length, piece, &read)) ok = false;
        length += read;
        if (read < piece) break; // the body ended
    }
    InternetCloseHandle(session);
    return ok;
}

void OpenNewVersionPage() { RunCommandHelpLink(kNewVersionPage); }

INT_PTR CALLBACK WhatsNewDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, 0, result)) return result;
    switch (message) {
    case WM_INITDIALOG: {
        RestoreMainWindowPosition(dialog);
        WCHAR address[kPathField] = {};
        if (BuildWebPageAddress(kHistoryPage, WideSpan(address)))
            StaticToURLControl(dialog, IDC_WHATS_NEW_HISTORY, address);
        InitHoverButton(dialog, kHoverHelpIcon, IDC_DIALOG_HELP, kHoverHelpKind);
        CheckDlgButton(dialog, IDC_WHATS_NEW_NO_CHECKS, BST_UNCHECKED);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
            AutoUpdateOn = IsDlgButtonChecked(dialog, IDC_WHATS_NEW_NO_CHECKS) != BST_CHECKED;
            EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
            return TRUE;
        case IDC_DIALOG_HELP: ShowHelpTopic(kWhatsNewHelpId); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

} // namespace

bool ParseVersionAnswer(const char* answer, uint32_t length, int64_t& version)
{
    version = 0;
    uint32_t i = 0;
    while (i < length && IsAnswerSpace(answer[i])) ++i;
    const uint32_t first = i;
    uint64_t value = 0;
    while (i < length && answer[i] >= '0' && answer[i] <= '9') {
        value = value * 10 + static_cast<uint64_t>(answer[i] - '0');
        if (value > 0xFFFFFFFFull) return false;
        ++i;
    }
    if (i == first) return false;
    while (i < length && IsAnswerSpace(answer[i])) ++i;
    if (i != length) return false;
    version = static_cast<int64_t>(value);
    return true;
}

void ShowUpdateMessage(HWND owner, int32_t kind)
{
    ShowErrorMessage(owner, kind == kNoNewerKind ? IDS_UPDATE_NEWEST_VERSION : IDS_UPDATE_SERVICE_UNREACHABLE);
}

int32_t RunWhatsNewDialog()
{
    return RunDialog(nullptr, WhatsNewDialogProc, IDD_WHATS_NEW, 0, 0) == 1 ? 1 : 0;
}

bool RunAutomaticUpdateCheck(HWND owner, bool interactive)
{
    // An administrator's switch: no check at all, not even on demand.
    if (!AutoUpdateAllowed) return false;
    AutoUpdateOn = ReadSettingBool(WideView(u"AutoUpdate"), true);
    const uint32_t last = static_cast<uint32_t>(ReadSettingInt(WideView(u"UpdateDate"), 0));
    const uint32_t days = static_cast<uint32_t>(ReadSettingInt(WideView(u"AutoUpdateDays"), kDefaultUpdateDays));
    const int32_t today = GetTodaySerial();
    if (!interactive) {
        if (!AutoUpdateOn) return false;
        if (static_cast<uint32_t>(today) < last + days) return false;
    }
    // From here on the check counts as done, whatever its outcome, so an
    // unreachable source is asked again only when the next one is due.
    WriteSettingInt(WideView(u"UpdateDate"), today);

    WCHAR source[kPathField] = {};
    ReadSettingString(WideView(kUpdateSourceSetting), WideSpan(source));
    char answer[kAnswerBytes + 1] = {};
    uint32_t length = 0;
    int64_t newest = 0;
    if (!IsSecureSource(WideView(source)) || !FetchVersionAnswer(WideView(source), answer, length) ||
        !ParseVersionAnswer(answer, length, newest)) {
        if (interactive) ShowUpdateMessage(owner, kUnreachableKind);
        return false;
    }
    if (newest <= ProgramVersionNumber) {
        if (interactive) ShowUpdateMessage(owner, kNoNewerKind);
        return false;
    }
    CloseSplashScreen(false);
    CurrentHelpId = kWhatsNewHelpId;
    const int32_t choice = RunWhatsNewDialog();
    WriteSettingBool(WideView(u"AutoUpdate"), AutoUpdateOn);
    if (!AutoUpdateOn) WriteSettingInt(WideView(u"UpdateDate"), 0);
    // The new version is fetched and installed by the user from its page:
    // nothing is downloaded or run here, and the start-up goes on.
    if (choice == 1) OpenNewVersionPage();
    return false;
}
