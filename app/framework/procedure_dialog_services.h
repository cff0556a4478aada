// What the frame above the framework lends the procedure dialogs: whether
// the command being run repeats a recent one (the dialog then shows the
// record the command's snapshot restored instead of its caller's values),
// the mark that a procedure dialog was accepted (the dispatcher then files
// the command with a new snapshot), and the power-transformation setting
// that the reference-interval procedures keep with the program options.
// The main window, the repeat flag's clearing and the help ids come from
// the dialog services of the layers below. Unset: no command is repeated,
// an acceptance is marked nowhere and the setting is off.
#pragma once

#include <cstdint>

struct ProcedureDialogServices {
    bool (*RecallingRecentCommand)();
    void (*SetProcedureDialogAccepted)();
    uint8_t (*ReferenceTransformSetting)();
};
void SetProcedureDialogServices(const ProcedureDialogServices& services);
bool IsProcedureDialogServicesFilled();

// The services' answers, with the defaults above when unset.
bool RecallingRecentCommand();
void SetProcedureDialogAccepted();
uint8_t ReferenceTransformSetting();
// The repeat flag is cleared after every procedure dialog, accepted or not.
void ClearRecallingRecentCommand();
