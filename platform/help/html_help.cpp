// Help topics: which page of the help folder a topic names, the page shown
// for a topic that is missing, and the help calls of the program.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "platform/browser/html_document.h"
#include "platform/browser/navigation_policy.h"
#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/help.h"
#include "platform/help/help_topics.h"
#include "platform/help/help_window.h"
#include "platform/shell.h"

namespace qvplatform::help {

namespace {

struct TopicEntry {
    int kind;
    WString topic;
};

std::mutex g_mutex;
std::string g_folder;      // real path of the help folder last asked for
std::string g_missingPage; // the missing-topic page, once written
std::atomic<bool> g_desktop{false};
std::vector<TopicEntry>& g_topics = *new std::vector<TopicEntry>;

std::string RealPathOf(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A topic names a page of the folder itself: a plain file name, never a
// path, a parent or an address.
bool IsPlainTopicName(WStringView topic)
{
    if (topic.empty() || topic == u"." || topic == u"..") return false;
    if (topic.find(u"..") != WStringView::npos) return false;
    for (char16_t c : topic) {
        if (c == u'/' || c == u'\\' || c == u':' || c == 0 || c < 0x20) return false;
    }
    return true;
}

// The page of a topic in the folder, by its real path, when it is a file
// inside the folder (a link that leads out of it is not).
std::string TopicPage(const std::string& folder, WStringView topic)
{
    if (folder.empty() || !IsPlainTopicName(topic)) return {};
    const std::string real = RealPathOf(folder + "/" + ToUtf8(topic));
    if (real.size() <= folder.size() + 1 || real.compare(0, folder.size(), folder) != 0 ||
        real[folder.size()] != '/' || !IsRegularFile(real)) {
        return {};
    }
    return real;
}

std::string MissingTopicPage(WStringView topic)
{
    const std::string folder = UserTempFolder();
    if (folder.empty()) return {};
    const std::string path = folder + "/help-topic-missing.htm";
    const std::string page =
        "<!DOCTYPE html>\r\n<html><head><meta charset='utf-8'><!--Quorvel--><title>Help topic not found</title>"
        "</head><body><h1>Help topic not found</h1><p>The help has no topic named:</p><p id='qv-missing-topic'>" +
        EscapeHtml(ToUtf8(topic)) + "</p></body></html>";
    if (!WriteFileAtomically(path, page)) return {};
    return path;
}

void Record(int kind, WStringView topic)
{
    std::lock_guard lock(g_mutex);
    g_topics.push_back(TopicEntry{kind, WString(topic)});
}

// Shows the page (with a place in it) in the help window, or where the
// program asked for it, in the desktop's browser; Home shows the folder's
// index, or the page itself when the folder has none.
HWND Show(const std::string& path, const std::string& fragment, const std::string& index)
{
    const std::string url = PageUrlFor(path) + fragment;
    if (g_desktop) {
        // The desktop's browser is a program of its own: no window to answer.
        ShellExecuteW(nullptr, u"open", FromUtf8(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return nullptr;
    }
    return ShowHelpPage(url, index.empty() ? url : PageUrlFor(index));
}

HWND DisplayTopic(LPCWSTR file, DWORD_PTR data)
{
    if (!file) return FailWith(ERROR_INVALID_PARAMETER, HWND{nullptr});
    WStringView text = WideView(file);
    WStringView folderPart = text;
    WString topic;
    const size_t separator = text.find(u"::");
    if (separator != WStringView::npos) {
        folderPart = text.substr(0, separator);
        WStringView rest = text.substr(separator + 2);
        if (!rest.empty() && (rest[0] == u'/' || rest[0] == u'\\')) rest.remove_prefix(1);
        topic = WString(rest);
    } else if (data) {
        topic = WideView(reinterpret_cast<LPCWSTR>(data));
    }
    // A window name after ">" picks a window; there is one.
    if (const size_t window = topic.find(u'>'); window != WString::npos) topic.resize(window);
    std::string fragment;
    WString name = topic;
    if (const size_t hash = name.find(u'#'); hash != WString::npos) {
        fragment = ToUtf8(WStringView(name).substr(hash));
        name.resize(hash);
    }
    if (topic.empty()) name = u"index.htm";

    std::string folder = RealPathOf(ToLinuxPath(folderPart));
    if (!IsFolder(folder)) folder.clear();
    {
        std::lock_guard lock(g_mutex);
        if (!folder.empty()) g_folder = folder;
    }
    const std::string page = TopicPage(folder, name);
    const std::string index = TopicPage(folder, u"index.htm");
    if (page.empty()) {
        Record(QV_HELP_MISSING, topic);
        const std::string missing = MissingTopicPage(topic.empty() ? name : topic);
        {
            std::lock_guard lock(g_mutex);
            g_missingPage = missing;
        }
        if (missing.empty()) return FailWith(ERROR_FILE_NOT_FOUND, HWND{nullptr});
        return Show(missing, {}, index);
    }
    Record(QV_HELP_SHOWN, topic);
    return Show(page, fragment, index);
}

} // namespace

std::string HelpFolder()
{
    std::lock_guard lock(g_mutex);
    return g_folder;
}

bool IsHelpPage(const std::string& url)
{
    const std::string path = RealPathOf(FilePathOfUrl(url));
    if (path.empty()) return false;
    std::lock_guard lock(g_mutex);
    if (!g_missingPage.empty() && path == RealPathOf(g_missingPage)) return true;
    return !g_folder.empty() && path.size() > g_folder.size() + 1 && path.compare(0, g_folder.size(), g_folder) == 0 &&
           path[g_folder.size()] == '/';
}

} // namespace qvplatform::help

QV_EXTERN_C HWND WINAPI HtmlHelpW(HWND /*caller*/, LPCWSTR file, UINT command, DWORD_PTR data)
{
    using namespace qvplatform::help;
    switch (command) {
    case HH_DISPLAY_TOPIC: return DisplayTopic(file, data);
    case HH_INITIALIZE:
        if (data) *reinterpret_cast<DWORD*>(data) = 1;
        return nullptr;
    case HH_UNINITIALIZE:
    case HH_CLOSE_ALL: CloseHelpWindow(); return nullptr;
    default: return qvplatform::FailWith(ERROR_NOT_SUPPORTED, HWND{nullptr});
    }
}

QV_EXTERN_C BOOL WINAPI WinHelpW(HWND /*caller*/, LPCWSTR /*file*/, UINT command, ULONG_PTR /*data*/)
{
    if (command == HELP_QUIT) return TRUE;
    return qvplatform::FailWith(ERROR_NOT_SUPPORTED, FALSE);
}

QV_EXTERN_C void QvShowHelpOnDesktop(BOOL desktop)
{
    qvplatform::help::g_desktop = desktop != FALSE;
}

QV_EXTERN_C int QvHelpTopicEntry(UINT index, LPWSTR topic, int size)
{
    using namespace qvplatform::help;
    std::lock_guard lock(g_mutex);
    if (index >= g_topics.size()) return 0;
    const TopicEntry& entry = g_topics[index];
    if (topic && size > 0) {
        const size_t n = std::min<size_t>(entry.topic.size(), static_cast<size_t>(size - 1));
        entry.topic.copy(reinterpret_cast<char16_t*>(topic), n);
        topic[n] = 0;
    }
    return entry.kind;
}
