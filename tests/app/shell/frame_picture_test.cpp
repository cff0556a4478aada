// The frame window as the user sees it: caption, menu bar and the MDI
// client's workspace colour.
#include <gtest/gtest.h>

#include "common/window_picture.h"
#include "platform/gdi.h"
#include "shell_fixture.h"

namespace {

class FramePicture : public qvtest::StartedProgram {};

TEST_F(FramePicture, ShowsTheMenuBarOverTheWorkspace)
{
    ShowWindow(MainWindow, SW_SHOWNORMAL);
    MoveWindow(MainWindow, 0, 0, 560, 150, TRUE);
    UpdateWindow(MainWindow);
    QvHostRunPending();
    qvtest::ExpectWindowMatchesReference(MainWindow, QV_TEST_DATA_DIR "/frame_window.png");
}

} // namespace
