/*
 * Forwards the procedure dialogs' questions to functions lent from above, testing each pointer
 * before the call and answering false or 0 when it is not set.
 */
#include "app/framework/procedure_dialog_services.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/service_record.h"

namespace {

// Initialised at compile time, so that both can be used during other files' static start-up.
constinit ServiceRecord<ProcedureDialogServices> g_servicesRecord{};
constinit const ProcedureDialogServices& g_services = g_servicesRecord.Get();

} // namespace

void SetProcedureDialogServices(const ProcedureDialogServices& services) { g_servicesRecord.Set(services); }
bool IsProcedureDialogServicesFilled() { return g_servicesRecord.IsFilled(); }

bool RecallingRecentCommand() { return g_services.RecallingRecentCommand && g_services.RecallingRecentCommand(); }
void SetProcedureDialogAccepted()
{
    if (g_services.SetProcedureDialogAccepted) g_services.SetProcedureDialogAccepted();
}
uint8_t ReferenceTransformSetting()
{
    return g_services.ReferenceTransformSetting ? g_services.ReferenceTransformSetting() : 0;
}
void ClearRecallingRecentCommand()
{
    // The flag is cleared through the dialog shell services, not this record.
    if (GetDialogShellServices().ClearRepeatingRecentCommand) GetDialogShellServices().ClearRepeatingRecentCommand();
}
