// The link rule of the web-browser control.
#include "platform/browser/navigation_policy.h"

#include <climits>
#include <cstdlib>
#include <libxml/uri.h>
#include <libxml/xmlmemory.h>

#include "platform/core/paths.h"
#include "platform/help/help_topics.h"
#include "platform/shell.h"

namespace qvplatform {

namespace {

bool StartsWith(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && text.substr(0, start.size()) == start;
}

// The folder of the help topics: the one the help calls last opened, none
// before.
std::string HelpPagesFolder() { return help::HelpFolder(); }

// A path with symbolic links and dot parts taken out; for a file that does
// not exist, its folder's real path and its name.
std::string RealPath(const std::string& path)
{
    // realpath needs the whole path to exist. When it does not, the folder alone is resolved and
    // the last name put back: with /tmp/link pointing to /data, a missing /tmp/link/new.htm
    // becomes /data/new.htm. If the folder is missing too the result is empty, which callers take
    // as no match.
    if (path.empty()) return {};
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return {};
    const std::string folder = path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    if (!realpath(folder.c_str(), resolved)) return {};
    return std::string(resolved) + "/" + name;
}

// `path` must already be a real path, since only the folder is resolved here. The slash test keeps
// out a sibling with a longer name: for /tmp/qv, /tmp/qv/a.htm counts, but /tmp/qv2/a.htm and the
// folder itself do not.
bool IsUnder(const std::string& path, const std::string& folder)
{
    const std::string real = RealPath(folder);
    if (real.empty() || path.empty()) return false;
    return path.size() > real.size() + 1 && StartsWith(path, real) && path[real.size()] == '/';
}

// Works byte by byte, so a character of several UTF-8 bytes becomes several %XX groups. A `#` or
// `?` in a file name is encoded too (/a#b gives /a%23b); left plain, FilePathOfUrl would cut the
// path there.
std::string PercentEncodePath(std::string_view path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : path) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (isalnum(u) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

} // namespace

std::string UrlScheme(std::string_view url)
{
    const size_t colon = url.find(':');
    // One letter before the colon is a drive, not a scheme.
    if (colon == std::string_view::npos || colon < 2) return {};
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        const bool ok = i == 0 ? isalpha(c) != 0 : (isalnum(c) || c == '+' || c == '-' || c == '.');
        if (!ok) return {};
        scheme += static_cast<char>(tolower(c));
    }
    return scheme;
}

std::string PageUrlFor(std::string_view text)
{
    if (!UrlScheme(text).empty()) return std::string(text);
    const std::string path = ToLinuxPath(FromUtf8(text));
    if (path.empty() || path[0] != '/') return {};
    return "file://" + PercentEncodePath(path);
}

std::string FilePathOfUrl(std::string_view url)
{
    if (UrlScheme(url) != "file") return {};
    // The scheme was compared in lower case, so "FILE:" gets here too; either way its five
    // characters are skipped.
    std::string_view rest = url.substr(5);
    if (StartsWith(rest, "//")) {
        rest.remove_prefix(2);
        // Takes nine of the ten matched characters, so that the slash which begins the path stays:
        // //localhost/tmp/a.htm leaves /tmp/a.htm.
        if (StartsWith(rest, "localhost/")) rest.remove_prefix(9);
        if (rest.empty() || rest[0] != '/') return {}; // another host's file
    }
    // Cut before the escapes are decoded, so that a %3F or %23 stays part of the file name instead
    // of ending it.
    const size_t end = rest.find_first_of("?#");
    if (end != std::string_view::npos) rest = rest.substr(0, end);
    const std::string encoded(rest);
    // A NUL in a path would end it early: the file named would not be the one the URL names.
    if (encoded.find("%00") != std::string::npos) return {};
    char* decoded = xmlURIUnescapeString(encoded.c_str(), static_cast<int>(encoded.size()), nullptr);
    if (!decoded) return {};
    std::string path(decoded);
    xmlFree(decoded);
    if (path.find('\0') != std::string::npos || path.empty() || path[0] != '/') return {};
    return path;
}

std::string ResolveUrl(std::string_view base, std::string_view href)
{
    if (href.empty()) return std::string(base);
    const std::string h(href);
    const std::string b(base);
    xmlChar* built = xmlBuildURI(reinterpret_cast<const xmlChar*>(h.c_str()),
                                 b.empty() ? nullptr : reinterpret_cast<const xmlChar*>(b.c_str()));
    // When libxml cannot build a URL the href goes on as it stands, and the link rule then judges
    // that text.
    if (!built) return h;
    std::string out(reinterpret_cast<const char*>(built));
    xmlFree(built);
    return out;
}

bool IsSameDocument(std::string_view page, std::string_view url)
{
    // The URL must have a fragment: a link to the page's plain address is a load, not an anchor.
    // Page a.htm#one and URL a.htm#two both reduce to a.htm and match.
    const size_t hash = url.find('#');
    if (hash == std::string_view::npos || page.empty()) return false;
    const size_t pageHash = page.find('#');
    const std::string_view pageDocument = pageHash == std::string_view::npos ? page : page.substr(0, pageHash);
    return url.substr(0, hash) == pageDocument;
}

bool IsOwnPage(std::string_view url)
{
    // Resolved before the folder tests, so that a URL with ".." or a symbolic link in it is judged
    // by the file it reaches. A URL that is not a file URL ends here with an empty path.
    const std::string path = RealPath(FilePathOfUrl(url));
    if (path.empty()) return false;
    if (IsUnder(path, UserTempFolder())) return true;
    WCHAR local[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local) == S_OK &&
        IsUnder(path, ToLinuxPath(WideView(local)) + "/quorvel/temp")) {
        return true;
    }
    const std::string help = HelpPagesFolder();
    return !help.empty() && IsUnder(path, help);
}

NavigationRoute RouteNavigation(const NavigationAsk& ask)
{
    // Case matters here: "CMD:x" misses this branch, matches no scheme below and is dropped at the
    // end.
    if (StartsWith(ask.url, "cmd:")) {
        const bool fromUser = ask.userAction && ask.mainFrame && ask.fromLink;
        return fromUser && IsOwnPage(ask.fromPage) ? NavigationRoute::Command : NavigationRoute::Drop;
    }
    // Stands before the scheme tests because a fragment link within a page that is not an own page
    // would otherwise be dropped by the file rule.
    if (ask.fromLink && IsSameDocument(ask.fromPage, ask.url)) return NavigationRoute::Anchor;
    const std::string scheme = UrlScheme(ask.url);
    if (scheme == "http" || scheme == "https" || scheme == "mailto") {
        // A page may not send the user off by itself, only when asked.
        return !ask.fromLink || ask.userAction ? NavigationRoute::Shell : NavigationRoute::Drop;
    }
    if (scheme == "file") {
        if (!ask.fromLink) return NavigationRoute::View;
        // For a link it is the target that must be an own page, and a subframe cannot load a file
        // this way at all.
        return ask.mainFrame && IsOwnPage(ask.url) ? NavigationRoute::View : NavigationRoute::Drop;
    }
    if (!ask.fromLink && ask.url == "about:blank") return NavigationRoute::View;
    return NavigationRoute::Drop;
}

} // namespace qvplatform
