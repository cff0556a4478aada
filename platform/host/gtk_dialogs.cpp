// The desktop's file chooser in place of the layer's Open and Save dialogs,
// with the program's filters, start folder, proposed name, overwrite
// question and options button. It runs inside the layer's modal loop, so
// the program's timers and painting go on while it is open.
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/host/gtk_host.h"
#include "platform/user/file_dialog.h"
#include "platform/user/modal_loop.h"

namespace {

constexpr gint kOptionsResponse = 1;

struct ChooserRun {
    bool ended = false;
    bool chosen = false;
    bool optionsPressed = false;
    bool filterChanged = false;
};

// "&Options" -> "_Options": the mnemonic the way GTK writes it.
std::string Mnemonic(const std::u16string& label)
{
    std::string out;
    const std::string utf8 = qvplatform::ToUtf8(label);
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '&') {
            if (i + 1 < utf8.size() && utf8[i + 1] == '&') {
                out += '&';
                ++i;
            } else {
                out += '_';
            }
        } else if (utf8[i] == '_') {
            out += "__";
        } else {
            out += utf8[i];
        }
    }
    return out;
}

// "*.txt" -> "*.[tT][xX][tT]": the system's patterns ignore case.
std::string CaselessPattern(const std::string& pattern)
{
    std::string out;
    for (char c : pattern) {
        if (g_ascii_isalpha(c)) {
            out += '[';
            out += g_ascii_tolower(c);
            out += g_ascii_toupper(c);
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

void OnResponse(GtkDialog*, gint response, gpointer data)
{
    auto* run = static_cast<ChooserRun*>(data);
    if (response == kOptionsResponse) {
        run->optionsPressed = true;
    } else {
        run->ended = true;
        run->chosen = response == GTK_RESPONSE_ACCEPT;
    }
    qvplatform::GtkHostWake();
}

void OnFilter(GObject*, GParamSpec*, gpointer data)
{
    static_cast<ChooserRun*>(data)->filterChanged = true;
    qvplatform::GtkHostWake();
}

DWORD FilterIndex(GtkFileChooser* chooser, const std::vector<GtkFileFilter*>& filters)
{
    GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
    for (size_t i = 0; i < filters.size(); ++i)
        if (filters[i] == current) return static_cast<DWORD>(i + 1);
    return 0;
}

bool ChooseFile(qvplatform::FileChooserRequest& request)
{
    const std::string title = request.title.empty() ? (request.save ? "Save As" : "Open")
                                                     : qvplatform::ToUtf8(request.title);
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.c_str(), static_cast<GtkWindow*>(qvplatform::GtkWindowOf(request.owner)),
        request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
        request.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    if (!request.optionsLabel.empty())
        gtk_dialog_add_button(GTK_DIALOG(dialog), Mnemonic(request.optionsLabel).c_str(), kOptionsResponse);
    std::vector<GtkFileFilter*> filters;
    for (const auto& [description, patterns] : request.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, qvplatform::ToUtf8(description).c_str());
        const std::string list = qvplatform::ToUtf8(patterns);
        size_t start = 0;
        while (start <= list.size()) {
            const size_t end = list.find(';', start);
            const std::string one = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!one.empty()) gtk_file_filter_add_pattern(filter, CaselessPattern(one).c_str());
            if (end == std::string::npos) break;
            start = end + 1;
        }
        gtk_file_chooser_add_filter(chooser, filter);
        filters.push_back(filter);
    }
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        gtk_file_chooser_set_filter(chooser, filters[request.filterIndex - 1]);
    if (!request.folder.empty()) gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
    const std::string name = qvplatform::ToUtf8(request.name);
    if (request.save) {
        if (!name.empty()) gtk_file_chooser_set_current_name(chooser, name.c_str());
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.overwritePrompt);
    } else if (!name.empty() && !request.folder.empty()) {
        const std::string path = request.folder + "/" + name;
        if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) gtk_file_chooser_set_filename(chooser, path.c_str());
    }
    ChooserRun run;
    g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &run);
    g_signal_connect(dialog, "notify::filter", G_CALLBACK(OnFilter), &run);
    // Closing it is a cancel (the response says so); it is destroyed here.
    g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(dialog), 760, 520);
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));

    qvplatform::ModalLoop loop;
    loop.window = request.dialog;
    loop.sendIdle = false;
    bool pending = false; // something for the program to hear
    loop.idle = [&]() {
        if (run.optionsPressed) {
            run.optionsPressed = false;
            request.pressOptions();
            pending = true;
        } else if (run.filterChanged) {
            run.filterChanged = false;
            request.filterChanged(FilterIndex(chooser, filters));
            pending = true;
        } else {
            pending = false;
        }
        return pending;
    };
    qvplatform::RunModalLoop(loop, run.ended);
    if (run.chosen) {
        if (gchar* file = gtk_file_chooser_get_filename(chooser)) {
            request.chosen = file;
            g_free(file);
        } else {
            run.chosen = false;
        }
        request.filterIndex = FilterIndex(chooser, filters);
    }
    gtk_widget_destroy(dialog);
    return run.chosen;
}

} // namespace

namespace qvplatform {

void InstallGtkDialogs() { SetFileChooser(ChooseFile); }

} // namespace qvplatform
