// The "HTML Format" clipboard text: the published header of byte offsets
// (Version, StartHTML, EndHTML, StartFragment, EndFragment, SourceURL)
// followed by a small page holding the copied fragment between the
// StartFragment and EndFragment comments. The page's head carries the
// copied page's own marker comment, so that the program knows its own
// report pages when they are pasted.
#pragma once

#include <string>
#include <string_view>

namespace qvplatform {

// `fragment` is ASCII markup (see HtmlDocument::Fragment), so the offsets
// count characters and bytes alike. `headComment` is the comment's text
// ("Quorvel"), empty for none.
std::string BuildHtmlClipboardText(std::string_view fragment, std::string_view headComment,
                                   std::string_view sourceUrl);

} // namespace qvplatform
