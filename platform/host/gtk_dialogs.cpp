// The desktop's file chooser in place of the layer's Open and Save dialogs,
// with the program's filters, start folder, proposed name, overwrite
// question and options button; its colour, font and folder choosers and
// its print and page-setup dialogs in place of the layer's others. Each
// runs inside the layer's modal loop, so the program's timers and painting
// go on while it is open.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <string>
#include <vector>

#include "platform/common_dialogs.h"
#include "platform/core/text.h"
#include "platform/host/gtk_host.h"
#include "platform/shell/folder_browser.h"
#include "platform/user/choose_dialogs.h"
#include "platform/user/file_dialog.h"
#include "platform/user/modal_loop.h"

namespace {

// Positive on purpose: GTK's own response codes are negative, so this one can't be mistaken for
// Accept, Cancel or the closing of the window.
constexpr gint kOptionsResponse = 1;

// What the signal handlers tell ChooseFile's loop. It lives on ChooseFile's stack and the handlers
// hold its address, so the dialog must be destroyed before ChooseFile returns. The handlers only
// raise these flags; the loop's idle step clears filterChanged and optionsPressed when it acts on
// them.
struct ChooserRun {
    bool ended = false;
    bool chosen = false;
    bool optionsPressed = false;
    bool filterChanged = false;
};

// "&Options" -> "_Options": the mnemonic the way GTK writes it.
std::string Mnemonic(const std::u16string& label)
{
    // Scanning byte by byte is sound in UTF-8, since '&' and '_' never occur inside a longer
    // character. A doubled "&&" is a plain ampersand and an underscore of the label must be
    // doubled for GTK: "A && B_C &D" becomes "A & B__C _D".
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
    // Only ASCII letters get a bracket pair; digits, dots, wildcards and the bytes of other
    // characters pass through unchanged, so those still match exactly as written.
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

// The options button leaves the dialog open, and any other response ends the run. Only Accept
// counts as a choice, so Cancel and closing the window both leave `chosen` false. The program
// isn't called from here: the flag is set, the host is woken, and the loop's idle step does the
// work.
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

// Connected to "notify::filter", so it hears that the filter changed but not which one it is now;
// the idle step asks the chooser through FilterIndex.
void OnFilter(GObject*, GParamSpec*, gpointer data)
{
    static_cast<ChooserRun*>(data)->filterChanged = true;
    qvplatform::GtkHostWake();
}

// Counts from 1, as request.filterIndex does: the second of three filters gives 2. 0 means that
// the chooser has no filter, or one that isn't in the list. The pointers are compared, so the
// chooser must still be alive.
DWORD FilterIndex(GtkFileChooser* chooser, const std::vector<GtkFileFilter*>& filters)
{
    GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
    for (size_t i = 0; i < filters.size(); ++i)
        if (filters[i] == current) return static_cast<DWORD>(i + 1);
    return 0;
}

// Fills in the chooser from the request, runs it in the modal loop and writes the answer back.
// True means that request.chosen holds a path; on a cancel neither request.chosen nor
// request.filterIndex is written here. While the dialog is open the program is called back through
// request.filterChanged and request.pressOptions.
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
    // Borrowed pointers in the order of request.filters, which is what makes an index into them
    // the program's filter number. The chooser owns the filters, so the list is of no use once the
    // dialog is destroyed.
    std::vector<GtkFileFilter*> filters;
    for (const auto& [description, patterns] : request.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, qvplatform::ToUtf8(description).c_str());
        const std::string list = qvplatform::ToUtf8(patterns);
        size_t start = 0;
        // Splits the patterns at semicolons. "*.txt;*.doc" gives "*.txt" with the next start at 6,
        // then "*.doc", where no further semicolon ends the loop. With a trailing semicolon, start
        // equals the size; the piece is then empty and is skipped, as any empty piece is.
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
    // The program's index counts from 1, so 1 picks filters[0]. 0 or an index past the end leaves
    // the chooser's own pick.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        gtk_file_chooser_set_filter(chooser, filters[request.filterIndex - 1]);
    if (!request.folder.empty()) gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
    const std::string name = qvplatform::ToUtf8(request.name);
    // A name to save under need not exist yet, so it is only proposed as text. A name to open is
    // selected as a file, which needs the folder to build the path and the file to be there;
    // otherwise the name is dropped.
    if (request.save) {
        if (!name.empty()) gtk_file_chooser_set_current_name(chooser, name.c_str());
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.overwritePrompt);
    } else if (!name.empty() && !request.folder.empty()) {
        const std::string path = request.folder + "/" + name;
        if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) gtk_file_chooser_set_filename(chooser, path.c_str());
    }
    ChooserRun run;
    g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &run);
    // Connected after the filters are added and the first one is picked, so that this setting up
    // isn't reported to the program as a change made by the user.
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
    // Handles one event a call and answers whether there was one. If a filter change and an
    // options press are both waiting, the first call reports the filter, the second opens the
    // options, and a third finds nothing and returns false. Each flag is cleared before the
    // program is called, so a change made during that call isn't lost.
    loop.idle = [&]() {
        // A type chosen just before the options button is heard first, so
        // the options dialog sees the type the user sees.
        if (run.filterChanged) {
            run.filterChanged = false;
            request.filterChanged(FilterIndex(chooser, filters));
            pending = true;
        } else if (run.optionsPressed) {
            run.optionsPressed = false;
            request.pressOptions();
            pending = true;
        } else {
            pending = false;
        }
        return pending;
    };
    qvplatform::RunModalLoop(loop, run.ended);
    if (run.chosen) {
        // GTK gives no file name when the choice has no local path; an accepted dialog then counts
        // as not chosen. The name is GTK's allocation and is freed here once copied.
        if (gchar* file = gtk_file_chooser_get_filename(chooser)) {
            request.chosen = file;
            g_free(file);
        } else {
            run.chosen = false;
        }
        // Read before the dialog is destroyed, because the chooser and its filters go with it.
        request.filterIndex = FilterIndex(chooser, filters);
    }
    gtk_widget_destroy(dialog);
    return run.chosen;
}

// ---- the other dialogs ------------------------------------------------------

GtkWindow* ParentOf(HWND owner) { return static_cast<GtkWindow*>(qvplatform::GtkWindowOf(owner)); }

// The response starts as Cancel, so a run that nobody answered reads as a refusal.
struct DialogRun {
    bool ended = false;
    gint response = GTK_RESPONSE_CANCEL;
};

// Unlike OnResponse, this ends the run on every response and keeps the code itself, since the
// dialogs differ in which one means yes: OK for colour, font and print, Accept for folders.
void OnDialogResponse(GtkDialog*, gint response, gpointer data)
{
    auto* run = static_cast<DialogRun*>(data);
    run->ended = true;
    run->response = response;
    qvplatform::GtkHostWake();
}

// Shows the desktop's dialog modally and runs the layer's loop until it is
// answered; its response. A hidden window of the layer stands for it in the
// loop, with the owner disabled meanwhile.
// With `confirm`, its button has the focus, so that Enter takes what the
// dialog shows.
gint RunDesktopDialog(GtkWidget* dialog, HWND owner, gint confirm = 0)
{
    // The dialog stays the caller's: it reads the choice from the widget after this returns and
    // then destroys it. That must happen before any other use of the dialog, as the handler keeps
    // the address of this local.
    DialogRun run;
    g_signal_connect(dialog, "response", G_CALLBACK(OnDialogResponse), &run);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    // 0 stands for no button to focus. A dialog without a button for that response keeps the focus
    // it has.
    if (confirm)
        if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), confirm))
            gtk_widget_grab_focus(button);
    // The owner may be a control inside a window; the loop is given the top-level window around
    // it, or null when there is no owner.
    HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    HWND standIn = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 0, 0, root, nullptr, nullptr, nullptr);
    qvplatform::ModalLoop loop;
    loop.owner = root;
    loop.window = standIn;
    loop.sendIdle = false;
    qvplatform::RunModalLoop(loop, run.ended);
    if (IsWindow(standIn)) DestroyWindow(standIn);
    return run.ended ? run.response : GTK_RESPONSE_CANCEL;
}

// Scales each byte from 0..255 to GTK's 0..1 and makes the colour opaque, as a COLORREF carries no
// alpha.
GdkRGBA RgbaOf(COLORREF c)
{
    return GdkRGBA{GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0, 1.0};
}

// The way back from RgbaOf. Rounding rather than cutting off returns the same byte that went in,
// even when the division left it a hair below; 0.5 gives 127.5 and so 128. The clamp keeps an
// out-of-range value from wrapping in the byte.
BYTE Channel(double v) { return static_cast<BYTE>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

bool ChooseColour(qvplatform::ColorChooserRequest& request)
{
    GtkWidget* dialog = gtk_color_chooser_dialog_new("Colour", ParentOf(request.owner));
    GtkColorChooser* chooser = GTK_COLOR_CHOOSER(dialog);
    gtk_color_chooser_set_use_alpha(chooser, FALSE);
    // The program's 16 custom colours become a palette of 8 to a row, so two rows. Adding a
    // palette also removes the chooser's default ones.
    GdkRGBA custom[16];
    for (size_t i = 0; i < 16; ++i) custom[i] = RgbaOf(request.custom[i]);
    gtk_color_chooser_add_palette(chooser, GTK_ORIENTATION_HORIZONTAL, 8, 16, custom);
    const GdkRGBA start = RgbaOf(request.colour);
    gtk_color_chooser_set_rgba(chooser, &start);
    // Opens straight on the colour editor instead of the palette.
    if (request.fullOpen) g_object_set(dialog, "show-editor", TRUE, nullptr);
    const bool chosen = RunDesktopDialog(dialog, request.owner) == GTK_RESPONSE_OK;
    if (chosen) {
        GdkRGBA c;
        gtk_color_chooser_get_rgba(chooser, &c);
        request.colour = RGB(Channel(c.red), Channel(c.green), Channel(c.blue));
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

// A filter for the font chooser: TRUE keeps the family in the list. The cast is there because
// Pango's query takes a non-const pointer, though it only reads.
gboolean MonospaceOnly(const PangoFontFamily* family, const PangoFontFace*, gpointer)
{
    return pango_font_family_is_monospace(const_cast<PangoFontFamily*>(family));
}

bool ChooseFont(qvplatform::FontChooserRequest& request)
{
    GtkWidget* dialog = gtk_font_chooser_dialog_new("Font", ParentOf(request.owner));
    GtkFontChooser* chooser = GTK_FONT_CHOOSER(dialog);
    PangoFontDescription* start = pango_font_description_new();
    const std::string face = qvplatform::ToUtf8(qvplatform::WideView(request.font.lfFaceName));
    if (!face.empty()) pango_font_description_set_family(start, face.c_str());
    // A weight of 0 means that the program doesn't care, and is taken as the normal 400. The rest
    // is held to 100..1000, so 50 becomes 100.
    pango_font_description_set_weight(start, static_cast<PangoWeight>(
                                                 std::clamp<LONG>(request.font.lfWeight ? request.font.lfWeight : 400,
                                                                  100, 1000)));
    pango_font_description_set_style(start, request.font.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Multiplied before the division, so that tenths of a point survive integer arithmetic: 105
    // (10.5 points) gives 105 * 1024 / 10 = 10752 Pango units, which the code below turns back
    // into 105.
    pango_font_description_set_size(start, request.pointTenths * PANGO_SCALE / 10);
    gtk_font_chooser_set_font_desc(chooser, start);
    pango_font_description_free(start);
    if (request.fixedPitchOnly) gtk_font_chooser_set_filter_func(chooser, MonospaceOnly, nullptr, nullptr);
    bool chosen = RunDesktopDialog(dialog, request.owner) == GTK_RESPONSE_OK;
    PangoFontDescription* got = chosen ? gtk_font_chooser_get_font_desc(chooser) : nullptr;
    if (got) {
        const char* family = pango_font_description_get_family(got);
        // The face name is cut to one unit less than the field holds, leaving room for the
        // terminating zero.
        qvplatform::CopyToBuffer(qvplatform::FromUtf8(family ? family : "").substr(0, LF_FACESIZE - 1),
                                 request.font.lfFaceName, LF_FACESIZE);
        request.font.lfWeight = pango_font_description_get_weight(got);
        // LOGFONT knows only italic or not, so an oblique face counts as italic too.
        request.font.lfItalic = pango_font_description_get_style(got) != PANGO_STYLE_NORMAL ? TRUE : FALSE;
        const double size = pango_font_description_get_size(got) / static_cast<double>(PANGO_SCALE);
        // An absolute size is in pixels of the desktop's 96 dots per inch.
        const double points = pango_font_description_get_size_is_absolute(got) ? size * 72 / 96 : size;
        // An absolute 16 pixels is 16 * 72 / 96 = 12 points, stored as 120. A description without
        // a size gives 0, and the program's size is then kept.
        if (points > 0) request.pointTenths = static_cast<int>(std::lround(points * 10));
        pango_font_description_free(got);
    } else {
        // Reached on a cancel and also when the chooser accepted but has no font to describe; both
        // count as not chosen.
        chosen = false;
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

bool ChooseFolder(qvplatform::FolderChooserRequest& request)
{
    const std::string title = request.title.empty() ? "Select a folder" : qvplatform::ToUtf8(request.title);
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), ParentOf(request.owner),
                                                    GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    // Limits the choice to folders with a local path, since a file name is all that is handed
    // back.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (!request.folder.empty()) gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
    gtk_window_set_default_size(GTK_WINDOW(dialog), 700, 480);
    // The Select button gets the focus, so Enter takes the folder shown. A folder without a file
    // name turns the acceptance into a refusal, and request.folder stays as it was.
    bool chosen = RunDesktopDialog(dialog, request.owner, GTK_RESPONSE_ACCEPT) == GTK_RESPONSE_ACCEPT;
    if (chosen) {
        if (gchar* folder = gtk_file_chooser_get_filename(chooser)) {
            request.folder = folder;
            g_free(folder);
        } else {
            chosen = false;
        }
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

struct PaperName {
    short code;
    const char* gtk;
};
// Read in both directions, by PageSetupOf from code to name and by TakePageSetup from name to
// code, so one new row serves both. A paper that isn't listed is never translated.
const PaperName kPapers[] = {{DMPAPER_A4, GTK_PAPER_NAME_A4},       {DMPAPER_LETTER, GTK_PAPER_NAME_LETTER},
                             {DMPAPER_LEGAL, GTK_PAPER_NAME_LEGAL}, {DMPAPER_A3, GTK_PAPER_NAME_A3},
                             {DMPAPER_A5, GTK_PAPER_NAME_A5}};

// The caller owns the returned setup and drops its reference after handing it to a dialog, which
// keeps its own. An unlisted paper code leaves GTK's default paper, and any orientation but
// landscape becomes portrait.
GtkPageSetup* PageSetupOf(const DEVMODEW& dm)
{
    GtkPageSetup* setup = gtk_page_setup_new();
    for (const PaperName& p : kPapers) {
        if (p.code != dm.dmPaperSize) continue;
        GtkPaperSize* size = gtk_paper_size_new(p.gtk);
        gtk_page_setup_set_paper_size(setup, size);
        gtk_paper_size_free(size);
    }
    gtk_page_setup_set_orientation(setup, dm.dmOrientation == DMORIENT_LANDSCAPE ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                                                 : GTK_PAGE_ORIENTATION_PORTRAIT);
    return setup;
}

// Writes the dialog's paper and orientation into the program's settings; a null setup changes
// nothing, and an unlisted paper leaves the old paper fields alone.
void TakePageSetup(GtkPageSetup* setup, DEVMODEW& dm)
{
    if (!setup) return;
    const char* name = gtk_paper_size_get_name(gtk_page_setup_get_paper_size(setup));
    for (const PaperName& p : kPapers) {
        if (name && std::strcmp(name, p.gtk) == 0) {
            dm.dmPaperSize = p.code;
            // The flags for an explicit width and length are cleared, because in a DEVMODE those
            // override the paper code and an earlier custom size would win over the paper just
            // chosen.
            dm.dmFields = (dm.dmFields | DM_PAPERSIZE) & ~static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH);
        }
    }
    const GtkPageOrientation o = gtk_page_setup_get_orientation(setup);
    // A DEVMODE has just two orientations, so the reversed ones fold into their plain
    // counterparts.
    dm.dmOrientation = o == GTK_PAGE_ORIENTATION_LANDSCAPE || o == GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE
                           ? DMORIENT_LANDSCAPE
                           : DMORIENT_PORTRAIT;
    dm.dmFields |= DM_ORIENTATION;
}

bool ChoosePrint(qvplatform::PrintChooserRequest& request)
{
    using Request = qvplatform::PrintChooserRequest;
    GtkWindow* parent = ParentOf(request.owner);
    // Page setup has a dialog of its own and touches only request.settings; the printer, range and
    // copies belong to the print dialog below, which serves the other kinds.
    if (request.kind == Request::PageSetup) {
        GtkWidget* dialog = gtk_page_setup_unix_dialog_new("Page Setup", parent);
        GtkPageSetup* start = PageSetupOf(request.settings);
        gtk_page_setup_unix_dialog_set_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(dialog), start);
        g_object_unref(start);
        const bool chosen = RunDesktopDialog(dialog, request.owner) == GTK_RESPONSE_OK;
        if (chosen)
            TakePageSetup(gtk_page_setup_unix_dialog_get_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(dialog)),
                          request.settings);
        gtk_widget_destroy(dialog);
        return chosen;
    }
    GtkWidget* dialog = gtk_print_unix_dialog_new(request.kind == Request::Setup ? "Print Setup" : "Print", parent);
    GtkPrintUnixDialog* print = GTK_PRINT_UNIX_DIALOG(dialog);
    GtkPrintSettings* settings = gtk_print_settings_new();
    // The layer's PDF printer is the desktop's file printer, which goes by
    // its translated name; left unnamed, the dialog would start with no
    // printer chosen and its Print button disabled.
    if (qvplatform::EqualsIgnoreCase(request.printer, u"PDF File"))
        gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
    else
        gtk_print_settings_set_printer(settings, qvplatform::ToUtf8(request.printer).c_str());
    gtk_print_settings_set_n_copies(settings, std::max<int>(1, request.settings.dmCopies));
    if (request.range == PD_PAGENUMS) {
        // The program counts pages from 1 and GTK from 0: pages 2 to 5 go in as {1, 4}. The range
        // takes effect only together with the "ranges" mode set next to it.
        GtkPageRange range{request.fromPage - 1, request.toPage - 1};
        gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_RANGES);
        gtk_print_settings_set_page_ranges(settings, &range, 1);
    } else if (request.range == PD_SELECTION) {
        gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_SELECTION);
    }
    gtk_print_unix_dialog_set_settings(print, settings);
    g_object_unref(settings);
    GtkPageSetup* start = PageSetupOf(request.settings);
    gtk_print_unix_dialog_set_page_setup(print, start);
    g_object_unref(start);
    // Puts paper and orientation into the print dialog itself, which is why they are read back
    // from it after the answer.
    gtk_print_unix_dialog_set_embed_page_setup(print, TRUE);
    // Support makes the dialog offer "Selection" and having one makes it usable; both follow the
    // same flag.
    gtk_print_unix_dialog_set_support_selection(print, request.selectionAllowed);
    gtk_print_unix_dialog_set_has_selection(print, request.selectionAllowed);
    // Manual capabilities are what the program does by itself, so the dialog can offer them
    // whatever the chosen printer is able to do.
    gtk_print_unix_dialog_set_manual_capabilities(
        print, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_GENERATE_PDF |
                                                 (request.pagesAllowed ? GTK_PRINT_CAPABILITY_PAGE_SET : 0)));
    bool chosen = RunDesktopDialog(dialog, request.owner) == GTK_RESPONSE_OK;
    if (chosen) {
        if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print)) {
            // The reverse of the naming above: a virtual printer goes back as "PDF File". The name
            // is taken only if it is in request.printers, so the program never receives a printer
            // it wasn't told of; otherwise its earlier one stays.
            const std::u16string name =
                gtk_printer_is_virtual(printer) ? u"PDF File" : qvplatform::FromUtf8(gtk_printer_get_name(printer));
            if (std::find(request.printers.begin(), request.printers.end(), name) != request.printers.end())
                request.printer = name;
        }
        GtkPrintSettings* got = gtk_print_unix_dialog_get_settings(print);
        // The upper bound keeps the count within a SHORT.
        request.settings.dmCopies = static_cast<SHORT>(std::clamp(gtk_print_settings_get_n_copies(got), 1, 9999));
        // All pages is the answer unless a selection or a non-empty range list replaces it.
        request.range = PD_ALLPAGES;
        switch (gtk_print_settings_get_print_pages(got)) {
        case GTK_PRINT_PAGES_SELECTION: request.range = PD_SELECTION; break;
        case GTK_PRINT_PAGES_RANGES: {
            gint count = 0;
            GtkPageRange* ranges = gtk_print_settings_get_page_ranges(got, &count);
            if (count > 0) {
                request.range = PD_PAGENUMS;
                // Back to counting from 1: a single range {1, 4} comes out as pages 2 to 5.
                request.fromPage = ranges[0].start + 1;
                request.toPage = ranges[count - 1].end + 1;
            }
            g_free(ranges);
            break;
        }
        default: break;
        }
        // The settings were returned as a reference of our own and are released here. The page
        // setup read next still belongs to the dialog, so it isn't released, and it must be read
        // before the dialog is destroyed.
        g_object_unref(got);
        TakePageSetup(gtk_print_unix_dialog_get_page_setup(print), request.settings);
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

} // namespace

namespace qvplatform {

// Hands the layer the five functions it calls in place of its own dialogs. Each takes its request
// by reference, writes the user's choice into it and returns true only when one was made.
void InstallGtkDialogs()
{
    SetFileChooser(ChooseFile);
    SetColorChooser(ChooseColour);
    SetFontChooser(ChooseFont);
    SetFolderChooser(ChooseFolder);
    SetPrintChooser(ChoosePrint);
}

} // namespace qvplatform
