// The web-browser object: an embedded OLE object whose page is a child
// window of the container's window. Navigations go through the link rule
// (navigation_policy.h) and reach the container's event sinks from the
// message loop, as the display host's engine delivers them: Navigate2 and a
// clicked link only queue the navigation; the page window takes it up when
// the loop dispatches, raises BeforeNavigate2 (the sink may cancel), loads
// the page and raises NavigateComplete2 and DocumentComplete. A page that
// cannot be read is replaced by the error page, and still completes.
#pragma once

#include "platform/com.h"

namespace qvplatform {

// A new browser object with `site` as its client site (may be null).
HRESULT CreateWebBrowser(IOleClientSite* site, REFIID iid, void** object);

} // namespace qvplatform
