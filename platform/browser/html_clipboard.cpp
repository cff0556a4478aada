// The "HTML Format" clipboard text.
#include "platform/browser/html_clipboard.h"

#include <cstdio>

namespace qvplatform {

namespace {

// Ten digits, so that the header's length does not depend on the numbers.
std::string Offset(size_t value)
{
    char digits[16];
    snprintf(digits, sizeof digits, "%010zu", value);
    return digits;
}

// A URL in the header must stay on its line and within ASCII.
std::string HeaderSafe(std::string_view text)
{
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) {
            char escaped[4];
            // Works byte by byte, so a character beyond ASCII turns into several escapes: the
            // UTF-8 bytes C3 A9 become %C3%A9. Four chars hold the percent sign, two digits and
            // the terminator.
            snprintf(escaped, sizeof escaped, "%%%02X", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string BuildHtmlClipboardText(std::string_view fragment, std::string_view headComment,
                                   std::string_view sourceUrl)
{
    std::string head = "<html><head>";
    if (!headComment.empty()) head += "<!--" + std::string(headComment) + "-->";
    head += "</head><body>\r\n<!--StartFragment-->";
    const std::string tail = "<!--EndFragment-->\r\n</body></html>";

    // The header states offsets that include its own length, so it is first built with zeros just
    // to be measured. The second build below must keep the same fields, or the offsets would point
    // beside their targets.
    const std::string zero = Offset(0);
    std::string header = "Version:0.9\r\nStartHTML:" + zero + "\r\nEndHTML:" + zero + "\r\nStartFragment:" + zero +
                         "\r\nEndFragment:" + zero + "\r\n";
    if (!sourceUrl.empty()) header += "SourceURL:" + HeaderSafe(sourceUrl) + "\r\n";

    // Without a URL or a head comment the header is 105 bytes and the head 47, so a 3-byte
    // fragment gives StartHTML 105, StartFragment 152, EndFragment 155 and EndHTML 189.
    const size_t startHtml = header.size();
    const size_t startFragment = startHtml + head.size();
    const size_t endFragment = startFragment + fragment.size();
    const size_t endHtml = endFragment + tail.size();
    header = "Version:0.9\r\nStartHTML:" + Offset(startHtml) + "\r\nEndHTML:" + Offset(endHtml) +
             "\r\nStartFragment:" + Offset(startFragment) + "\r\nEndFragment:" + Offset(endFragment) + "\r\n";
    if (!sourceUrl.empty()) header += "SourceURL:" + HeaderSafe(sourceUrl) + "\r\n";
    return header + head + std::string(fragment) + tail;
}

} // namespace qvplatform
