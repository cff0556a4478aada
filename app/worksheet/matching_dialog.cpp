#include "app/worksheet/matching_dialog.h"

#include "app/base/service_record.h"

namespace {

constinit ServiceRecord<MatchingHosts> gHostsRecord;
constinit const MatchingHosts& gHosts = gHostsRecord.Get();

} // namespace

void SetMatchingHosts(const MatchingHosts& hosts) { gHostsRecord.Set(hosts); }
bool IsMatchingHostsFilled() { return gHostsRecord.IsFilled(); }
const MatchingHosts& MatchingHostsRecord() { return gHosts; }

void ShowMatchingProgress(const MatchingState& state, int32_t, int32_t, int32_t)
{
    if (!state.page || state.pageNumber != 2) return;
}

bool RunMatchingDialog(MatchingState&, MatchingSettings&) { return false; }
