// The seam between the clipboard and a display host that shares it with the
// desktop. Without a bridge the clipboard lives in this process only.
#pragma once

#include <string>

#include "platform/types.h"

namespace qvplatform {

class ClipboardBridge {
public:
    virtual ~ClipboardBridge() = default;
    // After a CloseClipboard that followed changes: the Unicode text now on
    // the clipboard (null when there is none), for the desktop to offer.
    virtual void Publish(const std::u16string* unicodeText) = 0;
    // Right after Publish, for the same change: the "HTML Format" data on
    // the clipboard (null when there is none), for the desktop to offer as
    // HTML.
    virtual void PublishHtml(const std::string* htmlFormat) { (void)htmlFormat; }
    // Right after PublishHtml: the enhanced metafile on the clipboard (its
    // bytes; null when there is none), for the desktop to offer as EMF.
    virtual void PublishMetafile(const std::string* emf) { (void)emf; }
    // Right after PublishMetafile, last for the same change: the CF_DIB
    // data on the clipboard, or else the CF_BITMAP made into one (a packed
    // DIB: header, colours, bits; null when there is neither), for the
    // desktop to offer as an image.
    virtual void PublishImage(const std::string* packedDib) { (void)packedDib; }
    // At OpenClipboard: true, with the text, when another desktop program
    // has put text on the clipboard since this process last published.
    virtual bool Fetch(std::u16string& unicodeText) = 0;
    // At OpenClipboard, after Fetch: true, with a packed DIB, when another
    // desktop program has put an image on the clipboard since.
    virtual bool FetchImage(std::string& packedDib) { (void)packedDib; return false; }
};

// Installed by a display host at start-up; null removes it.
void SetClipboardBridge(ClipboardBridge* bridge);

// Releases a drawing handle that the clipboard owned (bitmaps, palettes,
// metafiles); the drawing layer installs the function that frees them.
using ClipboardHandleRelease = void (*)(UINT format, HANDLE handle);
void SetClipboardHandleRelease(ClipboardHandleRelease release);

} // namespace qvplatform
