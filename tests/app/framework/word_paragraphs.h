// The paragraphs of a Word document as an outside reader sees them, for
// comparing with the text LibreOffice gave when it opened the same export
// once (held under data/ without its byte-order mark and blank lines).
#pragma once

#include <string>

#include "common/command_output.h"
#include "common/test_folder.h"

namespace framework_test {

// One line per paragraph that holds text, its runs joined and unescaped.
inline std::string WordParagraphs(const std::string& docx)
{
    const std::string script =
        "import html,re,sys,zipfile; x=zipfile.ZipFile(sys.argv[1]).read('word/document.xml').decode(); "
        "ps=[''.join(re.findall(r'<w:t[^>]*>([^<]*)</w:t>', p)) for p in re.findall(r'<w:p[ >].*?</w:p>', x)]; "
        "print(chr(10).join(html.unescape(p) for p in ps if p.strip()))";
    return qvtest::CommandOutput("python3 -c \"" + script + "\" '" + docx + "'");
}

inline std::string ReaderText(const std::string& fixture)
{
    return qvtest::ReadFile(std::string(QV_TEST_DATA_DIR "/") + fixture);
}

} // namespace framework_test
