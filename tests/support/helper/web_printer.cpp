// A second process for the test of an interrupted print: it shows the page
// it is given in a web host and prints it through the print dialog; while
// the dialog is open it says so on one line and goes on until it is
// killed, with the program's page setup in place.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "support/web_host.h"

namespace {

std::u16string Wide(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return out;
}

void HoldTheDialog(HWND, void*)
{
    printf("printing\n");
    fflush(stdout);
    for (;;) pause();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvWebPrinterOwner";
    RegisterClassW(&wc);
    HWND owner = CreateWindowExW(0, u"QvWebPrinterOwner", u"Results", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, nullptr,
                                 nullptr, nullptr, nullptr);
    WebControlHost* host = CreateEmbeddedWebControlW(owner, Wide(argv[1]).c_str(), 0);
    if (!host) return 1;
    QvAnswerDialog(QV_DIALOG_PRINT);
    QvAnswerCall(HoldTheDialog, nullptr);
    PrintEmbeddedWebControl(host, 1, u"From the program", u"&p", 0.5, 0.5, 0.5, 0.5);
    printf("printed\n");
    return 3;
}
