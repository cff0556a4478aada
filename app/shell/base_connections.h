// Hands the base services what they take from the frame above them: the
// active string library, the interface language number, the main window,
// the status text, the language's reading order, the dispatcher's flags, the
// compiler's last error and the long-operation display. Called by the
// program entry before any module initialiser shows anything.
#pragma once

void ConnectBaseServices();
