// Where a navigation of the web-browser control may go. This is the
// program's one rule for links, the same on both hosts:
// - "cmd:" links are the program's commands. They reach the owner only when
//   the user started the navigation (a click, a key, or a script that such
//   an action ran), in the main frame of one of the program's own pages: a
//   file in the user's private temporary folder, in the per-user fallback
//   under the local data folder, or in the help folder. Any other "cmd:"
//   navigation is dropped, so a page from elsewhere never runs a command.
// - Anchors and own pages navigate in the view.
// - "http", "https" and "mailto" addresses are announced to the owner and
//   then opened in the desktop's browser; the view stays where it is.
// - Anything else a link asks for is dropped.
// The program itself (Navigate2) may show any file page; its cmd: links
// are then dropped all the same, because that page is not an own page.
#pragma once

#include <string>
#include <string_view>

namespace qvplatform {

enum class NavigationRoute {
    Command, // announce to the owner, never load
    View,    // announce, then load in the view
    Anchor,  // a place in the page shown: no load, no announcement
    Shell,   // announce, then open with the desktop's opener
    Drop,    // nothing at all
};

struct NavigationAsk {
    std::string url;      // absolute, UTF-8
    std::string fromPage; // the page shown when it was asked for ("" for none)
    bool userAction = false;
    bool mainFrame = true;
    bool fromLink = false; // a link or a script of the page, not the program
};

NavigationRoute RouteNavigation(const NavigationAsk& ask);

// The lower-case scheme of a URL ("file", "https", "cmd"), empty when the
// text has none (a path, a drive letter, a relative reference).
std::string UrlScheme(std::string_view url);
// What the program passed (a URL, or a path with either separator) as an
// absolute URL: paths become file URLs.
std::string PageUrlFor(std::string_view text);
// The Linux path of a file URL, without query and fragment; empty for any
// other URL.
std::string FilePathOfUrl(std::string_view url);
// `href` read against the page's URL.
std::string ResolveUrl(std::string_view base, std::string_view href);
// Whether the URL is a file in one of the program's own page folders.
bool IsOwnPage(std::string_view url);
// The same document as `page` with only a fragment added or changed.
bool IsSameDocument(std::string_view page, std::string_view url);

} // namespace qvplatform
