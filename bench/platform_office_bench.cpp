// EnumCells over a sheet of 1,000,000 rows x 10 numbers, against a bare
// libxml2 reader pass over the same sheet part (unzipped by minizip, each
// value parsed). Goal: EnumCells within 1.5 times the bare pass, its memory
// flat (the peak resident size is reported; it must not grow with rows).
// QV_BENCH_ROWS sets another count of rows.
#include <cstdlib>
#include <string>

#include <sys/resource.h>

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "platform/core.h"
#include "platform/office.h"

namespace {

// Column letters are made by counting up from 'A', so this cannot go above 26.
constexpr int kColumns = 10;

long Rows()
{
    const char* rows = std::getenv("QV_BENCH_ROWS");
    // atol gives 0 for text that is not a number, which makes a sheet without rows.
    return rows ? std::atol(rows) : 1000000;
}

// Writes one whole part, deflated at level 1 for speed. Minizip allows one open entry at a time,
// so no other may be open in the archive.
void AddPart(zipFile zip, const char* name, const std::string& bytes)
{
    zip_fileinfo info{};
    zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 1);
    zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
    zipCloseFileInZip(zip);
}

const std::string& Workbook()
{
    // A static initialised by a lambda: the first benchmark to ask builds the file, later calls
    // get the same path. Both call it before their timed loops, so the building is not measured.
    static const std::string path = [] {
        const std::string file = "/tmp/qv_office_bench.xlsx";
        zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
        const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
        // The parts form a chain: this one leads to xl/workbook.xml, whose r:id "rId1" is looked
        // up in workbook.xml.rels, which names the sheet relative to xl/. The ids and paths have
        // to be changed together.
        AddPart(zip, "_rels/.rels",
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                "Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
        AddPart(zip, "xl/workbook.xml",
                "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + rel +
                    "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
        AddPart(zip, "xl/_rels/workbook.xml.rels",
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                "Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, "xl/worksheets/sheet1.xml", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 1);
        std::string piece = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        for (long row = 1; row <= Rows(); ++row) {
            piece += "<row r=\"" + std::to_string(row) + "\">";
            for (int column = 0; column < kColumns; ++column) {
                piece += "<c r=\"";
                piece += static_cast<char>('A' + column);
                // Row 3, column 1 gives cell B3 with 3 x 0.25 + 1, written as 1.750000.
                piece += std::to_string(row) + "\"><v>" + std::to_string(row * 0.25 + column) + "</v></c>";
            }
            piece += "</row>";
            // Written out about a megabyte at a time. Holding the whole sheet in memory would
            // raise the process's peak, which both benchmarks report.
            if (piece.size() > (1 << 20)) {
                zipWriteInFileInZip(zip, piece.data(), static_cast<unsigned>(piece.size()));
                piece.clear();
            }
        }
        piece += "</sheetData></worksheet>";
        zipWriteInFileInZip(zip, piece.data(), static_cast<unsigned>(piece.size()));
        zipCloseFileInZip(zip);
        zipClose(zip, nullptr);
        return file;
    }();
    return path;
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives this in kilobytes. It is the highest value since the process started and never
    // falls, so it also covers building the workbook and benchmarks run earlier.
    return usage.ru_maxrss;
}

// Takes the values of both benchmarks, so that the parsing has a use. It is not reset between
// passes, and its total is not reported.
double g_sum = 0;

INT TakeValue(INT, INT, double value, INT)
{
    g_sum += value;
    return 1;
}

// Does no work, as the sheet holds numbers only.
INT TakeText(INT, INT, LPCWSTR) { return 1; }

template <typename T>
T Bind(HMODULE module, const char* name)
{
    // The step through void (*)() is the usual way to cast between function types without a
    // compiler warning. Nothing checks that T fits the export.
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

void EnumCells(benchmark::State& state)
{
    const std::string& path = Workbook();
    HMODULE module = LoadLibraryW(QV_OFFICE_LIBRARY_NAME);
    auto open = Bind<OpenExcel2007FileProc>(module, "OpenExcel2007File");
    auto close = Bind<CloseExcel2007FileProc>(module, "CloseExcel2007File");
    auto cells = Bind<EnumCellsProc>(module, "EnumCells");
    // Widening character by character is enough because the path is plain ASCII.
    const std::u16string wide(path.begin(), path.end());
    for (auto _ : state) {
        // Opening and closing are timed here, as they are in the bare pass.
        open(wide.c_str(), 0);
        INT count = 0;
        cells(u"Sheet1", TakeText, TakeValue, &count);
        close();
        benchmark::DoNotOptimize(g_sum);
        state.counters["cells"] = count;
    }
    state.counters["peak_MB"] = PeakKilobytes() / 1024.0;
    FreeLibrary(module);
}

int ReadEntry(void* zip, char* buffer, int size)
{
    // Both libraries use the same convention, bytes read, 0 at the end and negative on error, so
    // the result passes straight through.
    return unzReadCurrentFile(static_cast<unzFile>(zip), buffer, static_cast<unsigned>(size));
}

// xmlFreeTextReader calls this, but the entry and the archive are still needed then; the loop
// closes them itself.
int CloseEntry(void*) { return 0; }

void BareLibxml2(benchmark::State& state)
{
    const std::string& path = Workbook();
    for (auto _ : state) {
        unzFile zip = unzOpen64(path.c_str());
        unzLocateFile(zip, "xl/worksheets/sheet1.xml", 1);
        unzOpenCurrentFile(zip);
        xmlTextReaderPtr reader = xmlReaderForIO(ReadEntry, CloseEntry, zip, nullptr, nullptr, XML_PARSE_NONET);
        long count = 0;
        bool inValue = false;
        // Stops at the end (0) and on a parse error (-1) alike; a cell count below rows x 10 shows
        // a pass that was cut short.
        while (xmlTextReaderRead(reader) == 1) {
            const int type = xmlTextReaderNodeType(reader);
            if (type == XML_READER_TYPE_ELEMENT) {
                // Every start tag sets the flag anew: in a cell, c clears it, v sets it, and the
                // text that follows is added to the sum.
                inValue = xmlStrEqual(xmlTextReaderConstLocalName(reader), BAD_CAST "v");
            } else if (type == XML_READER_TYPE_TEXT && inValue) {
                g_sum += std::strtod(reinterpret_cast<const char*>(xmlTextReaderConstValue(reader)), nullptr);
                ++count;
            }
        }
        xmlFreeTextReader(reader);
        unzCloseCurrentFile(zip);
        unzClose(zip);
        benchmark::DoNotOptimize(g_sum);
        state.counters["cells"] = static_cast<double>(count);
    }
    state.counters["peak_MB"] = PeakKilobytes() / 1024.0;
}

// Runs before EnumCells, so its peak is read before EnumCells can raise it.
BENCHMARK(BareLibxml2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(EnumCells)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
