// Metafiles recorded through a graphics object: every drawing call becomes
// its enhanced-plus records, carried in comment records, followed by the
// plain GDI records of the same drawing for readers that know only those.
// Readers of the enhanced-plus records skip the GDI records except those
// after a get-DC record, which mark the steps done on the lent context.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdiplus.h"
#include "platform/gdiplus/backend.h"

namespace qvplatform::gdiplus {

// The record types this layer writes.
enum PlusRecord : uint16_t {
    kPlusHeader = 0x4001,
    kPlusEndOfFile = 0x4002,
    kPlusGetDc = 0x4004,
    kPlusObject = 0x4008,
    kPlusFillRects = 0x400A,
    kPlusDrawRects = 0x400B,
    kPlusFillPolygon = 0x400C,
    kPlusDrawLines = 0x400D,
    kPlusFillPath = 0x4014,
    kPlusDrawPath = 0x4015,
    kPlusDrawString = 0x401C,
    kPlusSetAntiAliasMode = 0x401E,
    kPlusSetWorldTransform = 0x402A,
    kPlusSetPageTransform = 0x4030,
    kPlusResetClip = 0x4031,
    kPlusSetClipRect = 0x4032,
    kPlusSetClipPath = 0x4033,
};
enum PlusObjectType : uint16_t { kPlusBrush = 1, kPlusPen = 2, kPlusPath = 3, kPlusFont = 6, kPlusStringFormat = 7 };

// "EMF+" as the first four bytes of a comment's data.
constexpr uint32_t kPlusCommentId = 0x2B464D45;

class MetafileRecording {
public:
    // `dc` records the picture; the type says which records are written.
    MetafileRecording(HDC dc, Gdiplus::EmfType type, int dpiX, int dpiY);
    ~MetafileRecording();
    MetafileRecording(const MetafileRecording&) = delete;
    MetafileRecording& operator=(const MetafileRecording&) = delete;

    bool Recording() const { return dc_ != nullptr; }
    bool graphicsMade = false;

    // The drawing calls of a graphics object on the recording.
    Gdiplus::Status Fill(const DrawState& state, const PathData& path, const BrushData& brush);
    Gdiplus::Status Stroke(const DrawState& state, const PathData& path, const PenData& pen);
    Gdiplus::Status Text(const DrawState& state, const TextData& text);
    Gdiplus::Status LendDc(HDC& dc);

    // The closing records, then the picture; later calls change nothing.
    void Finish();
    // The picture, now the caller's; the recording keeps no claim on it.
    Gdiplus::Status HandOver(HENHMETAFILE& emf);

private:
    // Records in progress, put into one comment by Flush.
    void Begin(uint16_t type, uint16_t flags);
    void End();
    void U32(uint32_t v);
    void F32(float v);
    void Flush();

    void SyncState(const DrawState& state);
    uint8_t ObjectSlot(PlusObjectType type, const std::vector<uint8_t>& data);
    uint8_t PathObject(const PathData& path);
    bool BrushField(const BrushData& brush, uint32_t& field); // true: a colour in place of an object
    void PlusFill(const DrawState& state, const PathData& path, const BrushData& brush);
    void PlusStroke(const PathData& path, const PenData& pen);
    void PlusText(const TextData& text);

    void GdiFill(const DrawState& state, const PathData& path, const BrushData& brush);
    void GdiStroke(const DrawState& state, const PathData& path, const PenData& pen);
    void GdiText(const DrawState& state, const TextData& text);
    HGDIOBJ Cached(const std::string& key, HGDIOBJ (*make)(const void*), const void* arg);

    HDC dc_;
    bool plus_;
    bool gdi_;
    std::vector<uint8_t> pending_;
    size_t recordAt_ = 0;
    // What the records written so far have set.
    bool stateKnown_ = false;
    DrawState written_;
    // The object table of readers: 64 slots, taken in turn, each holding
    // the object last written into it.
    std::array<std::vector<uint8_t>, 64> slots_;
    std::array<uint16_t, 64> slotTypes_{};
    size_t nextSlot_ = 0;
    // GDI objects of the fallback records, kept for the whole recording.
    std::map<std::string, HGDIOBJ> gdiObjects_;
    HENHMETAFILE emf_ = nullptr;
    bool handedOver_ = false;
    Gdiplus::Status closeStatus_ = Gdiplus::Ok;
};

std::unique_ptr<GraphicsBackend> MakeMetafileBackend(std::shared_ptr<MetafileRecording> recording);

} // namespace qvplatform::gdiplus
