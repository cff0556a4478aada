// XML files come from outside: any bytes must end with one of the reader's
// statuses, with every node consistent (its attributes all stored, its
// enclosing element the one open before it) and every node still open freed
// by the close.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/base/xml_reader.h"

namespace {

// The file the input is written to, removed when the run ends.
struct ScratchFile {
    std::string path;
    ScratchFile()
    {
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder ? folder : "/tmp") + "/qvfuzz-xml-XXXXXX";
        const int fd = mkstemp(path.data());
        if (fd < 0) abort();
        close(fd);
    }
    ~ScratchFile() { unlink(path.c_str()); }
};

bool Check(uint32_t userValue, uint32_t event, XmlNode* node)
{
    if (event > kXmlComment || !node) abort();
    if (node->AttributeCount != node->Attributes.size()) abort();
    // Walking out to the top must end.
    uint32_t depth = 0;
    for (XmlNode* n = node; n; n = n->Enclosing) {
        if (++depth > (1u << 24)) abort();
    }
    // A node's texts are what stood in the file: no zero byte, which the
    // reads drop.
    if (node->Name.find('\0') != std::string::npos || node->Data.find('\0') != std::string::npos) abort();
    return userValue == 0 || event != kXmlElementStart;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFile scratch;
    FILE* out = std::fopen(scratch.path.c_str(), "wb");
    if (!out) abort();
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
    const std::u16string name(scratch.path.begin(), scratch.path.end());
    // Once reading to the end, once stopping at the first element start.
    for (uint32_t stop : {0u, 1u}) {
        XmlReader* reader = OpenXmlFile(WideView(name));
        if (!reader) abort();
        SetXmlCallback(reader, stop, Check);
        const int32_t status = ParseXml(reader);
        const bool known = (status >= kXmlOk && status <= kXmlEndsInsideTag) || status == kXmlOutOfMemory;
        if (!known) abort();
        const std::string message = GetXmlError(reader);
        if ((status == kXmlOk) != message.empty()) abort();
        CloseXmlFile(reader);
        if (reader) abort();
    }
    return 0;
}
