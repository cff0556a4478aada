// Reading a 50 MB XML file with the program's reader, against libxml2's SAX
// parser on the same file with handlers that do as little. Goal: the reader
// within 3 times libxml2's time.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include "app/base/xml_reader.h"

namespace {

// Parses one generated file with both readers, which report to handlers that do little more than
// add to g_events. FilePath writes the file on its first call, which both benchmarks make before
// their timed loop. Each iteration sets g_events to zero and opens and parses the file anew, so
// opening it is part of the time.
constexpr size_t kTotal = 50u << 20;

// Records as the program writes them: nested elements with attributes, texts
// with an entity, now and then a comment.
const std::string& FilePath()
{
    static const std::string path = [] {
        std::string folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
        std::string name = folder + "/qvbench-xml-XXXXXX";
        // Replaces the X's in name itself and creates the file, which fopen below opens again by
        // that name.
        const int fd = mkstemp(name.data());
        if (fd < 0) abort();
        close(fd);
        std::string text = "<?xml version=\"1.0\"?>\n<data>\n";
        // Stops after the first record that reaches kTotal, so the file is slightly longer than
        // the size reported. Row 3 holds 21.25 and subgroup 3; rows 0, 100, 200 and so on carry a
        // comment.
        for (size_t i = 0; text.size() < kTotal; ++i) {
            text += "  <row id=\"" + std::to_string(i) + "\" kind=\"value\">\n";
            text += "    <cell column=\"1\">" + std::to_string(i * 7) + ".25</cell>\n";
            text += "    <cell column=\"2\">Group &amp; subgroup " + std::to_string(i % 13) + "</cell>\n";
            text += "    <flag/>\n";
            if (i % 100 == 0) text += "    <!-- block " + std::to_string(i / 100) + " -->\n";
            text += "  </row>\n";
        }
        text += "</data>\n";
        FILE* out = std::fopen(name.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
        std::atexit([] { unlink(FilePath().c_str()); });
        return name;
    }();
    return path;
}

size_t g_events = 0;

bool CountEvent(uint32_t, uint32_t, XmlNode*)
{
    ++g_events;
    return true;
}

void XmlReaderParse(benchmark::State& state)
{
    // Turns each byte into one UTF-16 unit, which is right for an ASCII path.
    const std::u16string name(FilePath().begin(), FilePath().end());
    for (auto _ : state) {
        g_events = 0;
        XmlReader* reader = OpenXmlFile(WideView(name));
        SetXmlCallback(reader, 0, CountEvent);
        // SkipWithError does not leave the loop body, so the reader is closed after a failed parse
        // too.
        if (ParseXml(reader) != kXmlOk) state.SkipWithError("not read");
        CloseXmlFile(reader);
        benchmark::DoNotOptimize(g_events);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}
BENCHMARK(XmlReaderParse)->Unit(benchmark::kMillisecond);

void StartElement(void*, const xmlChar*, const xmlChar**) { ++g_events; }
void EndElement(void*, const xmlChar*) { ++g_events; }
// Adds only the lowest bit of the length, 1 for 5 characters and 0 for 6, so the two benchmarks'
// totals are not comparable.
void Characters(void*, const xmlChar*, int n) { g_events += static_cast<size_t>(n) & 1; }

void Libxml2Sax(benchmark::State& state)
{
    // Zeroed, so that libxml2 sees no SAX2 mark and calls startElement and endElement, not their
    // namespace forms; events without a handler are dropped.
    xmlSAXHandler handler{};
    handler.startElement = StartElement;
    handler.endElement = EndElement;
    handler.characters = Characters;
    const std::string& path = FilePath();
    for (auto _ : state) {
        g_events = 0;
        if (xmlSAXUserParseFile(&handler, nullptr, path.c_str()) != 0) state.SkipWithError("not read");
        benchmark::DoNotOptimize(g_events);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}
BENCHMARK(Libxml2Sax)->Unit(benchmark::kMillisecond);

} // namespace
