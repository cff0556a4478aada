// The page setup of a printed document: four margins in millimetres, an
// option byte that the page setup dialog shows as a choice of two option
// buttons, and the kind of document it belongs to, which names the
// dialog's title. One default per kind; the documents keep their own.
#pragma once

#include <cstdint>

constexpr uint8_t kPageSetupNotes = 1;
constexpr uint8_t kPageSetupResults = 2;
constexpr uint8_t kPageSetupSpreadsheet = 3;
constexpr uint8_t kPageSetupScripts = 4;

struct PageSetup
{
    uint32_t left;
    uint32_t top;
    uint32_t right;
    uint32_t bottom;
    uint8_t option;
    uint8_t ownerKind;
    bool operator==(const PageSetup&) const = default;
};

// Margins 20, 20, 15 and 25 mm, option 1.
constexpr PageSetup DefaultPageSetup(uint8_t ownerKind)
{
    return PageSetup{20, 20, 15, 25, 1, ownerKind};
}
