// Start-up registration of the re-run procedures: one registrar per
// procedure module, called once in a fixed order by RegisterAllRecallProcs
// after the work vectors and the worksheet exist. Each registrar files its
// module's recall procedure under the type ids the module owns.
//
// The procedure modules lie above this library, so each registrar is a
// slot filled from the program's wiring as its module lands; an empty slot
// files nothing, and a type of it answers a recall with the not-available
// notice. The ids each registrar owns are data here, so that a test can
// hold the two tables against each other: every non-folder row of the
// analysis-type table is filed by exactly one registrar.
#pragma once

#include <cstdint>

constexpr uint32_t kRecallRegistrarCount = 62;
constexpr uint32_t kRecallRegistrarMaxIds = 8;

using RecallRegistrar = void (*)();

struct RecallRegistrarEntry
{
    const char* name;
    uint32_t idCount;
    uint32_t ids[kRecallRegistrarMaxIds];
};
extern const RecallRegistrarEntry RecallRegistrars[kRecallRegistrarCount];

// Fills the slot of the registrar named (false for a name not in the
// table); null empties it.
bool SetRecallRegistrar(const char* name, RecallRegistrar registrar);
// Calls every filled registrar, in the table's order.
void RegisterAllRecallProcs();
