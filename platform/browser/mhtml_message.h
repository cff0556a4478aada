// Pages saved as one MHTML file (a multipart/related message): the page
// first, then the style sheets and pictures it links, each part base64 with
// its Content-Location, so that a reader of the file can put the page back
// together. Only file URLs are read; a part that cannot be read is left out,
// the page itself must be there.
#pragma once

#include <string>

#include "platform/com.h"

namespace qvplatform {

// The whole message of the page at `url`; S_OK, or the failure (E_INVALIDARG
// for a URL that is not a file URL, the file error for an unreadable page).
HRESULT BuildMhtmlMessage(const std::string& url, std::string& message);

// The message and configuration objects the layer makes by class id.
HRESULT CreateMessageObject(REFIID iid, void** object);
HRESULT CreateConfigurationObject(REFIID iid, void** object);

} // namespace qvplatform
