// The desktop clipboard under the GTK host: text the program puts on the
// layer's clipboard is offered to the other programs of the desktop, and
// text another program put there is what the layer's clipboard holds. The
// program's "HTML Format" is offered as text/html.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/core/text.h"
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
        GtkClipboard* board = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        html_.reset();
        if (htmlFormat) html_ = HtmlOfRecord(*htmlFormat);
        if (!text_ && !html_) {
            // What this process offered is withdrawn; another program's
            // text is left alone.
            if (published_) gtk_clipboard_clear(board);
            published_.reset();
            return;
        }
        GtkTargetList* list = gtk_target_list_new(nullptr, 0);
        if (text_) gtk_target_list_add_text_targets(list, kText);
        if (html_) gtk_target_list_add(list, gdk_atom_intern_static_string("text/html"), 0, kHtml);
        gint count = 0;
        GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
        gtk_clipboard_set_with_data(board, targets, static_cast<guint>(count), Give, nullptr, this);
        gtk_target_table_free(targets, count);
        gtk_target_list_unref(list);
        published_ = text_ ? *text_ : std::u16string();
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

    // Another program asks for what we offer.
    static void Give(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer self)
    {
        auto* bridge = static_cast<GtkClipboardBridge*>(self);
        if (info == kHtml && bridge->html_) {
            gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                                   reinterpret_cast<const guchar*>(bridge->html_->data()),
                                   static_cast<gint>(bridge->html_->size()));
        } else if (info == kText && bridge->text_) {
            const std::string utf8 = qvplatform::ToUtf8(*bridge->text_);
            gtk_selection_data_set_text(selection, utf8.c_str(), static_cast<gint>(utf8.size()));
        }
    }

    std::optional<std::u16string> text_;
    std::optional<std::string> html_;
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
