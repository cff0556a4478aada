// The GDI object table: every pen, brush, font, bitmap, region and device
// context lives here behind a handle. Handles are never reused, so a stale
// handle is found to be stale instead of naming a newer object.
#pragma once

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/pixels.h"
#include "platform/gdi/region.h"

namespace qvplatform::gdi {

struct GdiObject {
    explicit GdiObject(DWORD t) : type(t) {}
    virtual ~GdiObject() = default;
    DWORD type; // OBJ_*
    bool stock = false;
    int selections = 0; // device contexts that have it selected
};

struct PenObject : GdiObject {
    PenObject() : GdiObject(OBJ_PEN) {}
    DWORD style = PS_SOLID; // with the end-cap, join and type bits of ExtCreatePen
    int width = 0;
    COLORREF colour = 0;
    bool extended = false;
    bool dcPen = false; // the DC_PEN stock object: the colour of the DC
    std::vector<DWORD> userStyle;
    int Style() const { return static_cast<int>(style & PS_STYLE_MASK); }
    bool Cosmetic() const { return width <= 1 && (style & PS_TYPE_MASK) == PS_COSMETIC; }
};

struct BitmapObject;

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(OBJ_BRUSH) {}
    UINT style = BS_SOLID;
    COLORREF colour = 0;
    int hatch = 0;
    bool dcBrush = false;
    int sysColour = -1; // a system-colour brush follows its colour
    std::shared_ptr<PixelBuffer> pattern;
    std::vector<uint8_t> patternBits;
};

struct FontObject : GdiObject {
    FontObject() : GdiObject(OBJ_FONT) {}
    LOGFONTW logFont{};
};

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(OBJ_BITMAP) {}
    PixelBuffer pixels;
    std::vector<uint8_t> storage; // empty when the bits belong to someone else
    bool dibSection = false;
    HDC selectedInto = nullptr;
};

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(OBJ_REGION) {}
    Region region;
};

enum class DcKind { Memory, Screen, Window, Printer, Information, Metafile };

// Everything SaveDC keeps.
struct DcState {
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ bitmap = nullptr;
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    COLORREF bkColour = RGB(255, 255, 255);
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF dcBrushColour = RGB(255, 255, 255);
    COLORREF dcPenColour = RGB(0, 0, 0);
    UINT textAlign = TA_LEFT | TA_TOP;
    int charExtra = 0;
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0};
    POINT viewportOrg{0, 0};
    SIZE windowExt{1, 1};
    SIZE viewportExt{1, 1};
    DWORD layout = 0;
    std::optional<Region> clip; // device coordinates
    POINT position{0, 0};
    POINT brushOrg{0, 0};
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
};

struct PrintJob;
class MetafileRecorder;

struct DcObject : GdiObject {
    DcObject();
    ~DcObject() override;
    DcKind kind = DcKind::Memory;
    DcState state;
    std::vector<DcState> saved;
    HWND window = nullptr;
    // Window contexts draw on the window's surface (looked up by the window
    // at each call, as it may be resized); device (0, 0) is surfaceOrigin on
    // it, and only `visible` (device coordinates) may be touched.
    POINT surfaceOrigin{0, 0};
    SIZE deviceSize{0, 0};
    std::optional<Region> visible;
    // Printer contexts.
    std::unique_ptr<PrintJob> job;
    // Metafile contexts: what records their calls (deviceSize is the reference's).
    std::shared_ptr<MetafileRecorder> recorder;
};

// Registers an object and answers its new handle.
HGDIOBJ AddObject(std::unique_ptr<GdiObject> object);
GdiObject* FindObject(HGDIOBJ handle);
template <typename T>
T* Find(HGDIOBJ handle, DWORD type)
{
    GdiObject* object = FindObject(handle);
    if (!object || object->type != type) return nullptr;
    return static_cast<T*>(object);
}
DcObject* FindDc(HDC dc);
PenObject* FindPen(HGDIOBJ pen);
BrushObject* FindBrush(HGDIOBJ brush);
FontObject* FindFont(HGDIOBJ font);
BitmapObject* FindBitmap(HGDIOBJ bitmap);
RegionObject* FindRegion(HGDIOBJ region);
// Counts the objects of a state as selected (SaveDC keeps them alive) and
// gives them back.
void HoldState(const DcState& state);
void ReleaseState(const DcState& state);
// Removes a device context from the table (its selections released).
void RemoveDc(HDC dc);
// A new device context of the kind, with the stock objects selected.
HDC AddDc(std::unique_ptr<DcObject> dc);

// System colours for brushes and frames of controls.
COLORREF SystemColour(int index);

} // namespace qvplatform::gdi
