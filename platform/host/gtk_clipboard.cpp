// The desktop clipboard under the GTK host: text the program puts on the
// layer's clipboard is offered to the other programs of the desktop, and
// text another program put there is what the layer's clipboard holds.
#include <gtk/gtk.h>

#include <optional>

#include "platform/core/text.h"
#include "platform/host/gtk_host.h"
#include "platform/user/clipboard_bridge.h"

namespace {

class GtkClipboardBridge final : public qvplatform::ClipboardBridge {
public:
    void Publish(const std::u16string* unicodeText) override
    {
        GtkClipboard* board = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (unicodeText) {
            // The desktop ends lines with a line feed alone.
            std::u16string lf;
            lf.reserve(unicodeText->size());
            for (size_t i = 0; i < unicodeText->size(); ++i)
                if (!((*unicodeText)[i] == u'\r' && i + 1 < unicodeText->size() && (*unicodeText)[i + 1] == u'\n'))
                    lf += (*unicodeText)[i];
            const std::string utf8 = qvplatform::ToUtf8(lf);
            gtk_clipboard_set_text(board, utf8.c_str(), static_cast<gint>(utf8.size()));
            published_ = lf;
        } else if (published_) {
            // What this process offered is withdrawn; another program's
            // text is left alone.
            gtk_clipboard_clear(board);
            published_.reset();
        }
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
    std::optional<std::u16string> published_;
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
