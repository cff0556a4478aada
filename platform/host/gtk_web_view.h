// The web-browser control's pages on the GTK host: a WebKit view for each
// page window, laid over the drawing area of the page's top-level window at
// the page's place.
#pragma once

#include <gtk/gtk.h>

#include "platform/types.h"

namespace qvplatform {

// Makes the browser's pages WebKit views from now on.
void InstallWebViews();
// Puts the views of the pages inside `top` where their pages are, shown or
// hidden with them. Called whenever the host shows what the layer painted.
void PlaceWebViews(HWND top, GtkOverlay* overlay);
// Takes the views out of an overlay that is about to go.
void DetachWebViews(GtkOverlay* overlay);

} // namespace qvplatform
