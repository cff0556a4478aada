// Pages come from report writers and from anywhere a link leads: any bytes
// must parse, and every piece the browser takes from a page (text, links,
// fragments for the clipboard) must stay within what was parsed.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/browser/html_clipboard.h"
#include "platform/browser/html_document.h"
#include "platform/browser/navigation_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto document = qvplatform::HtmlDocument::Parse(bytes);
    (void)document->HasHeadComment("Quorvel");
    size_t links = 0;
    for (const qvplatform::HtmlLink& link : document->links()) {
        if (++links > 64) break;
        const std::string url = qvplatform::ResolveUrl("file:///reports/page.html", link.href);
        (void)qvplatform::UrlScheme(url);
        (void)qvplatform::FilePathOfUrl(url);
        (void)qvplatform::IsSameDocument("file:///reports/page.html", url);
        if (!link.id.empty() && !document->HasId(link.id)) abort();
    }
    std::u16string text;
    std::string markup;
    if (!document->Fragment("", text, markup) && !document->text().empty()) abort();
    for (unsigned char c : markup) {
        if (c >= 0x80) abort(); // fragments are ASCII, so clipboard offsets count alike
    }
    const std::string html = qvplatform::BuildHtmlClipboardText(markup, "Quorvel", "file:///reports/page.html");
    if (html.size() < markup.size()) abort();
    return 0;
}
