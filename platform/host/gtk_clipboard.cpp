// The desktop clipboard under the GTK host: text the program puts on the
// layer's clipboard is offered to the other programs of the desktop, and
// text another program put there is what the layer's clipboard holds. The
// program's "HTML Format" is offered as text/html, its device-independent
// bitmaps and bitmaps as images (image/png and the other forms GTK writes)
// and its enhanced metafiles as image/emf; an image another program offers
// becomes a device-independent bitmap. Every other format registered by
// name is offered under its name as a target of its own, and what another
// program offers under such a name comes back as that format, byte for
// byte.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/gdi/pixels.h"
#include "platform/host/gtk_host.h"
#include "platform/user/clipboard_bridge.h"

namespace {

// The HTML that an "HTML Format" record carries (its HTML part, or its
// fragment when it names no HTML part), without the fragment markers.
std::string HtmlOfRecord(const std::string& record)
{
    auto offset = [&](const char* key) -> long {
        const size_t at = record.find(key);
        if (at == std::string::npos) return -1;
        return std::strtol(record.c_str() + at + std::strlen(key), nullptr, 10);
    };
    long start = offset("StartHTML:"), end = offset("EndHTML:");
    if (start < 0 || end < start) {
        start = offset("StartFragment:");
        end = offset("EndFragment:");
    }
    const long size = static_cast<long>(record.size());
    if (start < 0 || end < start || start > size) return {};
    std::string html = record.substr(static_cast<size_t>(start), static_cast<size_t>(std::min(end, size) - start));
    for (const char* marker : {"<!--StartFragment-->", "<!--EndFragment-->"})
        for (size_t at; (at = html.find(marker)) != std::string::npos;) html.erase(at, std::strlen(marker));
    return html;
}

// A packed DIB as a picture of the desktop; null for one that is cut short
// or of a form this layer does not draw.
GdkPixbuf* PixbufOfDib(const std::string& dib)
{
    BITMAPINFOHEADER h{};
    if (dib.size() < sizeof h) return nullptr;
    std::memcpy(&h, dib.data(), sizeof h);
    const int bits = h.biBitCount;
    if (h.biSize < sizeof h || h.biSize > dib.size() || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 32768 ||
        h.biHeight > 32768 || h.biHeight < -32768 || h.biPlanes != 1)
        return nullptr;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
    size_t at = h.biSize;
    if (h.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32)) {
        // The masks follow a plain header, or lie in a longer one.
        DWORD masks[3];
        if (h.biSize < sizeof h + sizeof masks) {
            if (dib.size() < at + sizeof masks) return nullptr;
            std::memcpy(masks, dib.data() + at, sizeof masks);
            at += sizeof masks;
        } else {
            std::memcpy(masks, dib.data() + sizeof h, sizeof masks);
        }
        const bool usual = bits == 32 ? masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF
                                      : masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F;
        if (!usual) return nullptr;
    } else if (h.biCompression != BI_RGB) {
        return nullptr;
    }
    qvplatform::gdi::PixelBuffer pixels;
    pixels.width = h.biWidth;
    pixels.height = h.biHeight > 0 ? h.biHeight : -h.biHeight;
    pixels.bitsPerPixel = bits;
    pixels.bottomUp = h.biHeight > 0;
    pixels.stride = static_cast<int>(qvplatform::gdi::DibStride(pixels.width, bits));
    if (bits <= 8) {
        const size_t colours = h.biClrUsed ? std::min<size_t>(h.biClrUsed, 1u << bits) : (1u << bits);
        if (dib.size() < at + colours * sizeof(RGBQUAD)) return nullptr;
        pixels.palette.resize(colours);
        std::memcpy(pixels.palette.data(), dib.data() + at, colours * sizeof(RGBQUAD));
        at += (h.biClrUsed ? h.biClrUsed : colours) * sizeof(RGBQUAD);
        pixels.palette.resize(1u << bits); // indexes beyond the table are black
    }
    if (pixels.stride == 0 || at > dib.size() || dib.size() - at < pixels.ByteSize()) return nullptr;
    std::string rows = dib.substr(at, pixels.ByteSize());
    pixels.bits = reinterpret_cast<uint8_t*>(rows.data());
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, pixels.width, pixels.height);
    if (!picture) return nullptr;
    guchar* out = gdk_pixbuf_get_pixels(picture);
    const int outStride = gdk_pixbuf_get_rowstride(picture);
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            const COLORREF c = pixels.ColourOf(pixels.Get(x, y));
            guchar* p = out + static_cast<size_t>(y) * outStride + static_cast<size_t>(x) * 3;
            p[0] = GetRValue(c);
            p[1] = GetGValue(c);
            p[2] = GetBValue(c);
        }
    }
    return picture;
}

// A picture of the desktop as a packed 24-bit DIB, bottom row first; what
// is transparent shows white.
std::string DibOfPixbuf(GdkPixbuf* picture)
{
    const int width = gdk_pixbuf_get_width(picture), height = gdk_pixbuf_get_height(picture);
    const int channels = gdk_pixbuf_get_n_channels(picture);
    if (width <= 0 || height <= 0 || gdk_pixbuf_get_bits_per_sample(picture) != 8 || channels < 3) return {};
    const size_t stride = qvplatform::gdi::DibStride(width, 24);
    if (stride == 0) return {};
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(stride * height);
    h.biXPelsPerMeter = h.biYPelsPerMeter = 3780; // 96 dots per inch
    std::string dib(sizeof h + stride * height, '\0');
    std::memcpy(dib.data(), &h, sizeof h);
    const guchar* in = gdk_pixbuf_read_pixels(picture);
    const int inStride = gdk_pixbuf_get_rowstride(picture);
    const bool alpha = gdk_pixbuf_get_has_alpha(picture);
    for (int y = 0; y < height; ++y) {
        const guchar* row = in + static_cast<size_t>(y) * inStride;
        auto* out = reinterpret_cast<uint8_t*>(dib.data()) + sizeof h + static_cast<size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const guchar* p = row + static_cast<size_t>(x) * channels;
            const int a = alpha ? p[3] : 255;
            for (int c = 0; c < 3; ++c) out[x * 3 + 2 - c] = static_cast<uint8_t>((p[c] * a + 255 * (255 - a) + 127) / 255);
        }
    }
    return dib;
}

class GtkClipboardBridge final : public qvplatform::ClipboardBridge {
public:
    void Publish(const std::u16string* unicodeText) override
    {
        if (unicodeText) {
            // The desktop ends lines with a line feed alone.
            std::u16string lf;
            lf.reserve(unicodeText->size());
            for (size_t i = 0; i < unicodeText->size(); ++i)
                if (!((*unicodeText)[i] == u'\r' && i + 1 < unicodeText->size() && (*unicodeText)[i + 1] == u'\n'))
                    lf += (*unicodeText)[i];
            text_ = lf;
        } else {
            text_.reset();
        }
    }

    void PublishHtml(const std::string* htmlFormat) override
    {
        html_.reset();
        if (htmlFormat) html_ = HtmlOfRecord(*htmlFormat);
    }

    void PublishNamed(const std::vector<qvplatform::NamedClipboardData>& formats) override { named_ = formats; }

    void PublishMetafile(const std::string* emf) override
    {
        metafile_.reset();
        if (emf) metafile_ = *emf;
    }

    void PublishImage(const std::string* packedDib) override
    {
        GtkClipboard* board = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (image_) g_object_unref(image_);
        image_ = packedDib ? PixbufOfDib(*packedDib) : nullptr;
        if (!text_ && !html_ && !image_ && !metafile_ && named_.empty()) {
            // What this process offered is withdrawn; another program's
            // text is left alone.
            if (published_) gtk_clipboard_clear(board);
            published_.reset();
            return;
        }
        GtkTargetList* list = gtk_target_list_new(nullptr, 0);
        if (text_) gtk_target_list_add_text_targets(list, kText);
        if (html_) gtk_target_list_add(list, gdk_atom_intern_static_string("text/html"), 0, kHtml);
        if (metafile_) {
            // The registered type of enhanced metafiles, and the older name
            // that readers still ask for.
            gtk_target_list_add(list, gdk_atom_intern_static_string("image/emf"), 0, kMetafile);
            gtk_target_list_add(list, gdk_atom_intern_static_string("image/x-emf"), 0, kMetafile);
        }
        if (image_) gtk_target_list_add_image_targets(list, kImage, TRUE);
        for (size_t i = 0; i < named_.size(); ++i) {
            const std::string name = qvplatform::ToUtf8(named_[i].name);
            gtk_target_list_add(list, gdk_atom_intern(name.c_str(), FALSE), 0, kNamed + static_cast<guint>(i));
        }
        gint count = 0;
        GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
        owning_ = gtk_clipboard_set_with_data(board, targets, static_cast<guint>(count), Give, Cleared, this) != FALSE;
        gtk_target_table_free(targets, count);
        gtk_target_list_unref(list);
        published_ = text_ ? *text_ : std::u16string();
    }

    bool FetchImage(std::string& packedDib) override
    {
        if (!foreignOwner_) return false;
        foreignOwner_ = false;
        // What this process offers is already on the layer's clipboard.
        if (gdk_selection_owner_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD)) return false;
        GtkClipboard* board = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        GdkPixbuf* picture = gtk_clipboard_wait_for_image(board);
        if (!picture) return false;
        packedDib = DibOfPixbuf(picture);
        g_object_unref(picture);
        return !packedDib.empty();
    }

    // Asked at every opening while another program holds the clipboard, as
    // the text is: the display's own note of the owner is not up to date
    // while the layer waits on the clipboard, the clipboard's loss of what
    // it offered is.
    bool FetchNamed(const std::vector<std::u16string>& names,
                    std::vector<qvplatform::NamedClipboardData>& formats) override
    {
        formats.clear();
        if (owning_) {
            // What this process offers is already on the layer's clipboard.
            fetchedNamed_.clear();
            return false;
        }
        if (names.empty()) return false;
        GtkClipboard* board = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        GdkAtom* targets = nullptr;
        gint count = 0;
        if (gtk_clipboard_wait_for_targets(board, &targets, &count)) {
            for (gint t = 0; t < count; ++t) {
                gchar* offered = gdk_atom_name(targets[t]);
                if (!offered) continue;
                const std::u16string name = qvplatform::FromUtf8(offered);
                g_free(offered);
                for (const std::u16string& wanted : names) {
                    if (!qvplatform::EqualsIgnoreCase(wanted, name)) continue;
                    if (GtkSelectionData* data = gtk_clipboard_wait_for_contents(board, targets[t])) {
                        const gint length = gtk_selection_data_get_length(data);
                        const guchar* bytes = gtk_selection_data_get_data(data);
                        if (length > 0 && bytes)
                            formats.push_back(
                                {wanted, std::string(reinterpret_cast<const char*>(bytes), size_t(length))});
                        gtk_selection_data_free(data);
                    }
                    break;
                }
            }
            g_free(targets);
        }
        // Only a change replaces what the layer's clipboard holds.
        bool changed = formats.size() != fetchedNamed_.size();
        for (size_t i = 0; !changed && i < formats.size(); ++i)
            changed = formats[i].name != fetchedNamed_[i].name || formats[i].bytes != fetchedNamed_[i].bytes;
        fetchedNamed_ = formats;
        return changed;
    }

    GtkClipboardBridge()
    {
        g_signal_connect(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "owner-change", G_CALLBACK(OwnerChanged), this);
    }

    ~GtkClipboardBridge() override
    {
        // What the clipboard would call back with this bridge goes first.
        if (owning_) gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
        g_signal_handlers_disconnect_by_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), this);
        if (image_) g_object_unref(image_);
    }

    bool Fetch(std::u16string& unicodeText) override
    {
        GtkClipboard* board = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        gchar* text = gtk_clipboard_wait_for_text(board);
        if (!text) return false;
        std::u16string wide = qvplatform::FromUtf8(text);
        g_free(text);
        if (published_ && *published_ == wide) return false;
        // The desktop's line ends become the system's own.
        std::u16string crlf;
        crlf.reserve(wide.size());
        for (size_t i = 0; i < wide.size(); ++i) {
            if (wide[i] == u'\n' && (i == 0 || wide[i - 1] != u'\r')) crlf += u'\r';
            crlf += wide[i];
        }
        unicodeText = crlf;
        published_ = wide;
        return true;
    }

private:
    static constexpr guint kText = 1;
    static constexpr guint kHtml = 2;
    static constexpr guint kImage = 3;
    static constexpr guint kMetafile = 4;
    // Named formats take the infos from here on, one each.
    static constexpr guint kNamed = 16;

    // The clipboard changed hands; a window of this process owns it when
    // the change was our own.
    static void OwnerChanged(GtkClipboard*, GdkEvent* event, gpointer self)
    {
        static_cast<GtkClipboardBridge*>(self)->foreignOwner_ = event->owner_change.owner == nullptr;
    }

    // What this process offered is gone: another program took the
    // clipboard, or it was cleared.
    static void Cleared(GtkClipboard*, gpointer self) { static_cast<GtkClipboardBridge*>(self)->owning_ = false; }

    // Another program asks for what we offer.
    static void Give(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer self)
    {
        auto* bridge = static_cast<GtkClipboardBridge*>(self);
        if (info == kHtml && bridge->html_) {
            gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                                   reinterpret_cast<const guchar*>(bridge->html_->data()),
                                   static_cast<gint>(bridge->html_->size()));
        } else if (info == kMetafile && bridge->metafile_) {
            gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                                   reinterpret_cast<const guchar*>(bridge->metafile_->data()),
                                   static_cast<gint>(bridge->metafile_->size()));
        } else if (info == kImage && bridge->image_) {
            gtk_selection_data_set_pixbuf(selection, bridge->image_);
        } else if (info >= kNamed && info - kNamed < bridge->named_.size()) {
            const std::string& bytes = bridge->named_[info - kNamed].bytes;
            gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                                   reinterpret_cast<const guchar*>(bytes.data()), static_cast<gint>(bytes.size()));
        } else if (info == kText && bridge->text_) {
            const std::string utf8 = qvplatform::ToUtf8(*bridge->text_);
            gtk_selection_data_set_text(selection, utf8.c_str(), static_cast<gint>(utf8.size()));
        }
    }

    std::optional<std::u16string> text_;
    std::optional<std::string> html_;
    std::optional<std::string> metafile_;
    std::optional<std::u16string> published_;
    std::vector<qvplatform::NamedClipboardData> named_;
    GdkPixbuf* image_ = nullptr;
    std::vector<qvplatform::NamedClipboardData> fetchedNamed_;
    bool foreignOwner_ = false;
    bool owning_ = false;
};

GtkClipboardBridge* g_bridge = nullptr;

} // namespace

namespace qvplatform {

void SetGtkClipboardBridge(bool on)
{
    if (on && !g_bridge) {
        g_bridge = new GtkClipboardBridge;
        SetClipboardBridge(g_bridge);
    } else if (!on && g_bridge) {
        SetClipboardBridge(nullptr);
        delete g_bridge;
        g_bridge = nullptr;
    }
}

} // namespace qvplatform
