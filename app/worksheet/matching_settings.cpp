/*
 * Holds one settings record for the document behind a pointer that stays null until the first
 * reset allocates it; a later reset writes the defaults into the same record, so a pointer already
 * handed out still points to it.
 */
#include "app/worksheet/matching_settings.h"

#include "support/memory.h"

#include <limits>

namespace {

MatchingSettings* g_settings = nullptr;

} // namespace

MatchingSettings* CaseControlMatchingSettings()
{
    return g_settings;
}

void SetDefaultMatchingSettings(MatchingSettings& settings)
{
    settings = MatchingSettings{};
    settings.passes = kDefaultMatchingPasses;
    for (MatchingCriterion& criterion : settings.criteria)
        criterion.tolerance = std::numeric_limits<double>::max();
}

MatchingSettings* ResetCaseControlMatchingSettings()
{
    if (!g_settings && !Allocate(g_settings, static_cast<int32_t>(sizeof(MatchingSettings))))
        return nullptr;
    SetDefaultMatchingSettings(*g_settings);
    return g_settings;
}

void FreeCaseControlMatchingSettings()
{
    if (g_settings) Deallocate(g_settings);
}
