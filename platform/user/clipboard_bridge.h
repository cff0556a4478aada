// The seam between the clipboard and a display host that shares it with the
// desktop. Without a bridge the clipboard lives in this process only.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace qvplatform {

// The data of a clipboard format registered by name.
struct NamedClipboardData {
    std::u16string name;
    std::string bytes;
};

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
    // Right after PublishHtml, for the same change: the data of every
    // format registered by name that is on the clipboard ("HTML Format"
    // aside, which goes as HTML), for the desktop to offer under the
    // format's name.
    virtual void PublishNamed(const std::vector<NamedClipboardData>& formats) { (void)formats; }
    // Right after PublishNamed: the enhanced metafile on the clipboard (its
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
    // At OpenClipboard, after FetchImage: the data another desktop program
    // offers under any of the registered names (none while this process
    // holds the clipboard); true when that changed since the last call.
    virtual bool FetchNamed(const std::vector<std::u16string>& names, std::vector<NamedClipboardData>& formats)
    {
        (void)names;
        (void)formats;
        return false;
    }
};

// Installed by a display host at start-up; null removes it.
void SetClipboardBridge(ClipboardBridge* bridge);

// Releases a drawing handle that the clipboard owned (bitmaps, palettes,
// metafiles); the drawing layer installs the function that frees them.
using ClipboardHandleRelease = void (*)(UINT format, HANDLE handle);
void SetClipboardHandleRelease(ClipboardHandleRelease release);

} // namespace qvplatform
