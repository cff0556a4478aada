// The program's pages on its web site, opened in the user's browser: the
// page number chooses a path, which is appended to the site's base
// address (the setting "WebSiteAddress", else kDefaultWebSiteAddress).
//
//   1 index.php          2 faq.php          3 feedback.php
//   4 manual/index.php   5 update.php?version= and the program's version
//   8 contact.php        9 history.php     10 manual/scripts.php
//   any other number: index.php
//
// The address goes, in this order, to the browser the registry names (as
// its one argument), to the desktop's opener, and to the system's
// sensible-browser; no shell reads it. The opener also starts programs and
// opens local files, so only a base address of the web (beginning
// "https://" or "http://") without a blank, a quotation mark or a control
// character is used: any other, like a failure of all three ways, shows
// error 260 and starts nothing. User-interface thread only.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

inline constexpr WCHAR kDefaultWebSiteAddress[] = u"https://www.quorvel.com/";
inline constexpr WCHAR kWebSiteAddressSetting[] = u"WebSiteAddress";

// The page's full address; false, with the empty text, when the base
// address is not one that may be opened.
bool BuildWebPageAddress(int32_t page, WideSpan address);

void RunCommandHelpLink(int32_t page);
