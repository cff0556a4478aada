// The display host's engine behind a page window of the web-browser control.
// Under the headless host there is none and the browser shows its document
// model; the GTK host installs a maker of WebKit views at its start.
//
// The view never decides where a navigation goes: every navigation it is
// asked for (a click, a script) is handed to the browser object, which takes
// it up from the message loop, puts it through the link rule and then lets
// it go on or drops it. Likewise a view only notes what happened (a load
// committed, failed or finished, a right click) for the browser to take up
// from the loop, so that no window procedure ever runs inside the engine's
// own event dispatch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace qvplatform {

// What a view hands to its browser; each call only records and posts.
class PageViewSink {
public:
    // A navigation the page asks for. `decision` is the view's, given back
    // through PageView::Decide exactly once.
    virtual void ViewAsked(const std::string& url, bool userAction, bool mainFrame, bool newWindow,
                           void* decision) = 0;
    virtual void ViewCommitted(const std::string& url) = 0;
    virtual void ViewFailed(const std::string& url) = 0;
    virtual void ViewFinished(const std::string& url) = 0;

protected:
    ~PageViewSink() = default;
};

class PageView {
public:
    virtual ~PageView() = default;
    // Loads a page the browser decided on; its own navigation request is let
    // through without asking again.
    virtual void Load(const std::string& url) = 0;
    // Shows markup in place of the page at `url` (the error page).
    virtual void ShowMarkup(const std::string& markup, const std::string& url) = 0;
    // Reads the page and its style sheets again.
    virtual void Reload() = 0;
    virtual void Stop() = 0;
    virtual void Decide(void* decision, bool go) = 0;
    // The selection's markup (ASCII, with references for other characters),
    // empty when nothing is selected.
    virtual std::string SelectionMarkup() = 0;
    // A key the layer's message loop gave the page window (after the
    // program's accelerators and dialog keys had their turn).
    virtual void Key(UINT virtualKey, bool down) = 0;
    // The view's last picture of the page (32-bit pixels, top row first);
    // false when it has none yet. The view takes new ones as the page
    // changes and invalidates the page window when one differs.
    virtual bool Picture(std::vector<uint32_t>& pixels, int& width, int& height) = 0;
    // Prints the page to a PDF file on paper of the size given (inches),
    // with the margins (inches) and the background option; false when it
    // could not.
    virtual bool PrintToPdf(const std::string& path, double paperWidth, double paperHeight, double marginLeft,
                            double marginTop, double marginRight, double marginBottom, bool background) = 0;
};

using PageViewMaker = PageView* (*)(HWND page, PageViewSink* sink);

void SetPageViewMaker(PageViewMaker maker);
// A view for the page window, or null when the host has no engine.
PageView* MakePageView(HWND page, PageViewSink* sink);

} // namespace qvplatform
