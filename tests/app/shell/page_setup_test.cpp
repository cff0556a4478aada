// The program-wide page setups of the four kinds of printed document.
#include "app/shell/page_setup.h"

#include <gtest/gtest.h>

namespace {

// Overwrites the four shared page setups, runs the module's initialisation, and checks that each
// lookup by kind gives its own global record with the defaults restored.
TEST(PageSetups, EachKindStartsFromTheDefaultMargins)
{
    // Spoils each record first, so values left from an earlier initialisation cannot satisfy the
    // checks below.
    for (uint8_t kind = kPageSetupNotes; kind <= kPageSetupScripts; ++kind) {
        PageSetup* setup = ProgramPageSetup(kind);
        ASSERT_NE(setup, nullptr);
        *setup = PageSetup{1, 2, 3, 4, 0, 9};
    }
    InitPageSetupModule();
    const PageSetup* const records[] = {&NotesPageSetup, &ResultsPageSetup, &SpreadsheetPageSetup,
                                        &ScriptsPageSetup};
    for (uint8_t kind = kPageSetupNotes; kind <= kPageSetupScripts; ++kind) {
        SCOPED_TRACE(kind);
        // Compares addresses, so a lookup returning an equal copy would fail.
        EXPECT_EQ(ProgramPageSetup(kind), records[kind - 1]);
        EXPECT_EQ(*records[kind - 1], (PageSetup{20, 20, 15, 25, 1, kind}));
    }
    // Kinds just outside the valid range give null.
    EXPECT_EQ(ProgramPageSetup(0), nullptr);
    EXPECT_EQ(ProgramPageSetup(5), nullptr);
}

} // namespace
