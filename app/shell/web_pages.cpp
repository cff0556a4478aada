#include "app/shell/web_pages.h"

#include "app/base/messages.h"
#include "app/base/program_version.h"
#include "app/base/settings_key.h"
#include "app/base/system_wrappers.h"
#include "app/shell/frame_window.h"
#include "platform/shell.h"

namespace {

// The browser of the desktop the system chooses, in place of the one the
// other platform always has.
constexpr WCHAR kSystemBrowser[] = u"/usr/bin/sensible-browser";

WideView PagePath(int32_t page)
{
    switch (page) {
    case 2: return u"faq.php";
    case 3: return u"feedback.php";
    case 4: return u"manual/index.php";
    case 5: return u"update.php?version=";
    case 8: return u"contact.php";
    case 9: return u"history.php";
    case 10: return u"manual/scripts.php";
    default: return u"index.php";
    }
}

bool StartsWith(WideView text, std::u16string_view prefix)
{
    return text.view().substr(0, prefix.size()) == prefix;
}

// Nothing in the address may end it early or change what it names for the
// program that gets it.
bool HoldsOnlyAddressCharacters(WideView text)
{
    for (char16_t c : text.view()) {
        if (c <= u' ' || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == u'"' || c == u'\'') return false;
    }
    return true;
}

bool Succeeded(HINSTANCE result)
{
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace

bool BuildWebPageAddress(int32_t page, WideSpan address)
{
    address.terminate(0);
    NameString base;
    ReadSettingString(kWebSiteAddressSetting, base.span());
    if (base.view().empty()) CopyString(base.span(), kDefaultWebSiteAddress);
    if (!StartsWith(base, u"https://") && !StartsWith(base, u"http://")) return false;
    if (!HoldsOnlyAddressCharacters(base)) return false;
    CopyString(address, base);
    // A base written without its closing slash still names the site.
    if (base.view().back() != u'/') AppendString(address, u"/");
    AppendString(address, PagePath(page));
    if (page == 5) AppendString(address, ProgramVersionText);
    if (!HoldsOnlyAddressCharacters(WideView(address))) {
        address.terminate(0);
        return false;
    }
    return true;
}

void RunCommandHelpLink(int32_t page)
{
    NameString address;
    if (!BuildWebPageAddress(page, address.span())) {
        ShowErrorMessage(MainWindow, kHelpLinkNotOpenedMessage);
        return;
    }
    PathString browser;
    if (GetDefaultBrowserPath(browser.span()) &&
        Succeeded(ShellExecuteW(nullptr, u"open", browser.data(), address.data(), nullptr, SW_SHOWNORMAL))) {
        return;
    }
    // The opener takes the address as one argument as it stands: quotes
    // around it would become part of the address.
    if (Succeeded(ShellExecuteW(nullptr, u"open", address.data(), nullptr, nullptr, SW_SHOWNORMAL))) return;
    if (Succeeded(ShellExecuteW(nullptr, u"open", kSystemBrowser, address.data(), nullptr, SW_SHOWNORMAL))) return;
    ShowErrorMessage(MainWindow, kHelpLinkNotOpenedMessage);
}
