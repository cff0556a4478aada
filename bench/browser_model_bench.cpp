// Loading a large report into the browser's document model against what
// libxml2's parse alone costs: the model's own walk (text, links, ids) should
// add at most a third to the parse.
#include <string>

#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include "platform/browser/html_document.h"

namespace {

// About 5 MB of report: tables of results with headings and links.
const std::string& LargeReport()
{
    static const std::string page = [] {
        std::string html = "<!DOCTYPE html>\r\n<html><head><meta charset='utf-8'><title>Large report</title>"
                           "</head>\r\n<!--Quorvel--><body>\r\n";
        int block = 0;
        while (html.size() < 5 * 1024 * 1024) {
            html += "<h2 id='h" + std::to_string(block) + "'><a href='cmd:SHOW" + std::to_string(block) +
                    "'>Variable " + std::to_string(block) + "</a></h2>\r\n<table class='bordered'>"
                    "<tr><th class='thtl'>Statistic</th><th class='thtr'>Value</th></tr>\r\n";
            for (int row = 0; row < 20; ++row) {
                html += "<tr><td class='l'>Mean &#233; " + std::to_string(row) + "</td><td class='r'>" +
                        std::to_string(block * 0.37 + row) + "</td></tr>\r\n";
            }
            html += "</table>\r\n";
            ++block;
        }
        return html + "</body></html>";
    }();
    return page;
}

void BM_LibxmlParseAlone(benchmark::State& state)
{
    const std::string& page = LargeReport();
    for (auto _ : state) {
        htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, nullptr,
                                        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                            HTML_PARSE_NONET | HTML_PARSE_COMPACT);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_LibxmlParseAlone)->Unit(benchmark::kMillisecond);

void BM_DocumentModelLoad(benchmark::State& state)
{
    const std::string& page = LargeReport();
    for (auto _ : state) {
        auto document = qvplatform::HtmlDocument::Parse(page);
        benchmark::DoNotOptimize(document->text().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_DocumentModelLoad)->Unit(benchmark::kMillisecond);

} // namespace
