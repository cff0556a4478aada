// What the dialog manager offers the layer's own dialogs (message boxes):
// the modal run of a template in memory under a test-answer id of its own,
// and the dialog units of a font.
#pragma once

#include "platform/dialog.h"

namespace qvplatform {

// DialogBoxIndirectParamW, with the dialog answered by tests as `answerId`.
INT_PTR DialogBoxIndirectAnsweredAs(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                    DLGPROC procedure, LPARAM initParam, UINT answerId);

// The dialog base units of a font: its average character width and its
// height, in pixels.
SIZE DialogUnitsOfFont(HFONT font);

} // namespace qvplatform
