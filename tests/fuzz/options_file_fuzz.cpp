// Options files come from older and newer versions, from damaged disks and
// from anyone who edits them: any bytes must load record by record or stop
// at the damage, every value landing inside the variable it feeds, and the
// load must end without a read past the data. The saver's bytes of what
// was loaded must load again as a whole file.
#include "app/document/recent_commands.h"
#include "app/graphs/colour_schemes.h"
#include "app/shell/history_lists.h"
#include "app/shell/options_catalogue.h"
#include "app/shell/options_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes in an allocation of exactly their size, so that a step past
    // the end is seen.
    auto bytes = std::make_unique<uint8_t[]>(size ? size : 1);
    if (size) std::memcpy(bytes.get(), data, size);
    bool older = false;
    ApplyOptionsBytes(bytes.get(), size, false, older);
    const std::vector<uint8_t> saved = BuildOptionsBytes();
    if (ApplyOptionsBytes(saved.data(), saved.size(), false, older) != OptionsFileState::kWhole) abort();
    // The lists a load fills start empty for the next input.
    for (int32_t id = 0; id <= kLastSavedHistoryList; ++id) ClearHistoryList(id);
    EmptyRecentCommandList();
    FreeColourSchemeList();
    ForgetHeldOptionRecords();
    return 0;
}
