// RTF comes from notes, labels and the clipboard of other programs: any
// bytes must read in bounded memory, and what the writer makes of the
// result must read back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/richedit/rtf_reader.h"
#include "platform/richedit/rtf_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qvplatform::richedit;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const RichText read = ReadRtf(bytes);
    if (read.attributes.size() != read.text.size()) abort();
    const std::string written = WriteRtf(read, 0, read.Length());
    if (!IsRtf(written)) abort();
    const RichText again = ReadRtf(written);
    if (again.text != read.text) abort();
    // A part of it, as a selection is written.
    const int half = read.Length() / 2;
    (void)ReadRtf(WriteRtf(read, half / 2, half));
    return 0;
}
