// The frame's dialogs on a real X server (run under Xvfb) with the desktop
// host: each one opened as its command opens it, its picture taken from
// the screen into the build folder for review, then closed; the graph
// export's file chooser shows the types of its kind and an options button
// that opens the export options, which force 4:3 for a slide.
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/base/dialog_runner.h"
#include "app/shell/export_dialogs.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/information_dialogs.h"
#include "app/shell/options_area.h"
#include "app/shell/sheet_dialogs.h"
#include "app/shell/splash_screen.h"
#include "lang/shell_ids.h"
#include "common/test_folder.h"
#include "platform/host.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/platform/display/desktop_program.h"
#include "tests/platform/display/pump_until.h"

namespace {

// Handling one round of events can cause new drawing or further events, so flushing and
// dispatching are repeated before a picture is taken or a control is read.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QvHostFlush();
        QvHostRunPending();
    }
}

// The screen's rectangle as a PNG in the build folder; what lies off the
// screen is left out.
bool TakePicture(int x, int y, int width, int height, const std::string& name)
{
    return qvtest::ImportScreenArea({x, y, x + width, y + height}, QV_PICTURE_DIR "/" + name).Succeeded();
}

// GetWindowRect answers in screen coordinates with exclusive right and bottom edges, so the plain
// differences are the width and height.
bool TakePicture(HWND window, const std::string& name)
{
    RECT r{};
    GetWindowRect(window, &r);
    return TakePicture(r.left, r.top, r.right - r.left, r.bottom - r.top, name);
}

// The steps a dialog's user takes, one a tick of a timer that runs inside
// whatever modal loop is open; a step answers whether it is done.
std::vector<std::function<bool()>> g_steps;
// Index of the step to run next; it equals g_steps.size() once all are done. A step may move it to
// skip ahead, as the export test does when the options button is missing.
size_t g_next = 0;
// Settle and PumpUntil dispatch events inside a step, so the timer can fire again before that step
// has returned; this flag turns such a nested tick away.
bool g_busy = false;
// Kept outside the step because each retry is a fresh call on a later tick; it goes back to 0
// before the next dialog.
int g_pictureTries = 0;

// Runs at most one step a tick. A step that answers false leaves g_next where it is and is called
// again 200 ms later, which is how steps wait for a window to appear or go.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_busy || g_next >= g_steps.size()) return;
    g_busy = true;
    if (g_steps[g_next]()) ++g_next;
    g_busy = false;
}

// The timer starts first because open() returns only when its dialog has closed. The steps must
// therefore close that dialog, or Play never returns. It is stopped before returning, since the
// steps kept in g_steps may still refer to the caller's locals. With no window given, the id to
// kill is the one SetTimer returned.
void Play(std::vector<std::function<bool()>> steps, const std::function<void()>& open)
{
    g_steps = std::move(steps);
    g_next = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, Tick);
    open();
    KillTimer(nullptr, timer);
}

// The open frame dialog's picture, then Cancel.
std::vector<std::function<bool()>> PictureThenCancel(std::string name, bool& seen)
{
    // The name is copied because the step outlives this call; seen stays a reference and must live
    // in the caller until Play returns.
    return {[name, &seen] {
        HWND dialog = CurrentDialogWindow;
        if (!dialog || !IsWindowVisible(dialog)) return false;
        Settle();
        seen = TakePicture(dialog, name);
        // A busy machine may not show the window yet: a few more ticks.
        if (!seen && ++g_pictureTries < 10) return false;
        // Reached with a picture or after the tenth failed try. In the latter case the dialog is
        // closed all the same, so the test fails on seen instead of waiting for ever.
        g_pictureTries = 0;
        EndDialog(dialog, IDCANCEL);
        return true;
    }};
}

// Null while no GTK dialog is visible, which the steps take as a reason to wait; with several
// visible, the last in GTK's list wins. Only the list itself is freed, as the windows still belong
// to GTK.
GtkWindow* DesktopDialog()
{
    GtkWindow* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next)
        if (GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) found = GTK_WINDOW(l->data);
    g_list_free(tops);
    return found;
}

// The origin comes from the GDK window, which exists only once the widget is realized; a visible
// dialog from DesktopDialog meets that.
bool TakePicture(GtkWindow* window, const std::string& name)
{
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    gint x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    return TakePicture(x, y, gdk_window_get_width(gdk), gdk_window_get_height(gdk), name);
}

// The two tests are not alternatives: a GtkButton is itself a container, so it is recorded and
// then searched as well.
void CollectButtons(GtkWidget* widget, std::vector<GtkButton*>& buttons)
{
    if (GTK_IS_BUTTON(widget)) buttons.push_back(GTK_BUTTON(widget));
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c; c = c->next) CollectButtons(GTK_WIDGET(c->data), buttons);
        g_list_free(children);
    }
}

// The label is compared as GTK stores it, with the underscore that marks the mnemonic, hence
// "_Options...". A button without label text gives null and is passed over.
GtkButton* ButtonLabelled(GtkWindow* dialog, const std::string& label)
{
    std::vector<GtkButton*> buttons;
    CollectButtons(GTK_WIDGET(dialog), buttons);
    for (GtkButton* b : buttons) {
        const gchar* text = gtk_button_get_label(b);
        if (text && label == text) return b;
    }
    return nullptr;
}

class DialogsOnDisplay : public qvtest::StartedProgram {
protected:
    // The host is started once for the whole suite, before any SetUp, and the result is kept so
    // that each test can skip itself when there is no display.
    static void SetUpTestSuite() { started_ = QvStartDisplayHost() != FALSE; }
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the program is not started without a display.
        if (!started_) GTEST_SKIP() << "no display (run under run-under-xvfb)";
        StartedProgram::SetUp();
        // The start's splash screen would stand over the dialogs.
        CloseSplashScreen(false);
        ShowWindow(MainWindow, SW_SHOW);
        Settle();
    }
    static bool started_;
};
bool DialogsOnDisplay::started_ = false;

TEST_F(DialogsOnDisplay, EachDialogOpensAndCloses)
{
    struct Dialog {
        const char* picture;
        std::function<void()> open;
    };
    const Dialog dialogs[] = {
        {"about.png", [] { ShowAboutBox(MainWindow); }},
        {"properties.png", [] { ShowDocumentProperties(); }},
        {"newer_format.png", [] { ShowNewerFormatNotice(); }},
        {"citation.png", [] { ShowCitationDialog(); }},
        {"runtime.png", [] { ShowDotNetRequiredNotice(); }},
        {"sort_rows.png",
         [] {
             // These values only fill the dialog's fields. It is cancelled, so nothing reads what
             // the call leaves in them.
             int32_t column = 1, first = 1, last = 25, order = kSortAscending;
             RunSortRowsDialog(column, first, last, order);
         }},
        {"find.png",
         [] {
             WCHAR search[kNameCapacity] = u"Mean";
             bool whole = true;
             RunFindDialog(WideSpan(search), whole);
         }},
        {"replace.png",
         [] {
             WCHAR search[kNameCapacity] = u"Mean";
             WCHAR replacement[kNameCapacity] = u"Average";
             bool whole = true, allColumns = false, replaceAll = true;
             RunReplaceDialog(WideSpan(search), WideSpan(replacement), allColumns, replaceAll, whole);
         }},
        {"go_to_cell.png",
         [] {
             int32_t row = 0, column = 0;
             RunGoToCellDialog(row, column);
         }},
        {"fill_column.png",
         [] {
             int32_t column = 1, first = 1, last = 25;
             WCHAR formula[kNameCapacity] = u"A*2";
             bool valuesOnly = false, emptyOnly = true;
             RunFillColumnDialog(column, first, last, WideSpan(formula), valuesOnly, emptyOnly);
         }},
        {"fill_series.png",
         [] {
             double start = 0, increment = 0;
             int32_t kind = 0;
             RunFillSeriesDialog(WideView(u"12/03/2024"), start, increment, kind);
         }},
        {"export_options.png", [] { RunExportGraphOptionsDialog(MainWindow); }},
        {"save_to_word.png", [] { RunSaveToWordDialog(MainWindow); }},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.picture);
        bool seen = false;
        Play(PictureThenCancel(d.picture, seen), d.open);
        EXPECT_TRUE(seen) << "the dialog showed and its picture was taken";
        // A dialog left open here would be taken for the next one, since the steps find theirs
        // through CurrentDialogWindow.
        EXPECT_EQ(CurrentDialogWindow, nullptr);
    }
}

TEST_F(DialogsOnDisplay, TheGraphExportChooserShowsItsTypesAndItsOptionsForceFourThirdsForASlide)
{
    Options.ExportSizeMode = 3;
    Options.ExportGraphPixels[0] = 1200;
    Options.ExportGraphPixels[1] = 900;
    std::vector<std::string> shownFilters;
    bool chooserPicture = false, optionsPicture = false, slidePicture = false;
    bool optionsButton = false, slideForced = false;
    int tries = 0;
    constexpr int kPictureTries = 10;
    GtkWindow* chooser = nullptr;
    // Holds chooser by reference because it is still null here; the first step sets it before this
    // is called.
    auto pressOptions = [&chooser] {
        GtkButton* options = ButtonLabelled(chooser, "_Options...");
        if (options) gtk_button_clicked(options);
        return options != nullptr;
    };
    // The order matters: the options are opened once under the first type and closed, then the
    // slide type is chosen and they are opened again. The chooser stays open throughout and is
    // cancelled last, which lets RunFileDialog return.
    std::vector<std::function<bool()>> steps = {
        [&] {
            chooser = DesktopDialog();
            if (!chooser) return false;
            Settle();
            GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
            for (GSList* f = filters; f; f = f->next)
                shownFilters.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)));
            g_slist_free(filters);
            // GTK sizes its chooser from the font, which on the small
            // virtual screen is the whole screen and more, partly off it
            // without a window manager: it is brought into view whole.
            gtk_window_resize(chooser, 820, 560);
            gtk_window_move(chooser, 60, 60);
            // The condition is never true, so this pumps events for the full 500 ms and gives the
            // resize and move time to take effect.
            qvtest::PumpUntil([] { return false; }, 500);
            return true;
        },
        // A busy machine may not have the window on the screen yet when
        // its picture is first taken: the step comes again a few times.
        [&] {
            Settle();
            chooserPicture = TakePicture(chooser, "graph_export_chooser.png");
            if (!chooserPicture && ++tries < kPictureTries) return false;
            tries = 0;
            return true;
        },
        [&] {
            optionsButton = pressOptions();
            if (!optionsButton) {
                gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
                // Tick still adds one after this step, so of the 8 steps g_next goes to 7 and then
                // 8. The cancelled chooser ends the loop, and the missing button is reported by
                // its own check rather than as steps not taken.
                g_next = g_steps.size() - 1; // nothing more to try
            }
            return true;
        },
        [&] {
            HWND options = CurrentDialogWindow;
            if (!options || !IsWindowVisible(options)) return false;
            Settle();
            optionsPicture = TakePicture(options, "graph_export_options.png");
            if (!optionsPicture && ++tries < kPictureTries) return false;
            tries = 0;
            EndDialog(options, IDCANCEL);
            return true;
        },
        [&] {
            // Waits until the options dialog cancelled in the step before is really gone before
            // touching the chooser again.
            if (CurrentDialogWindow) return false;
            GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
            // kSlideFilterIndex counts from 1 and the list from 0. A list that is too short gives
            // null, which the test below passes over; freeing the list leaves the filter with the
            // chooser.
            GtkFileFilter* slide = GTK_FILE_FILTER(g_slist_nth_data(filters, kSlideFilterIndex - 1));
            g_slist_free(filters);
            if (slide) gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), slide);
            Settle();
            return true;
        },
        [&] { return pressOptions(); },
        [&] {
            HWND options = CurrentDialogWindow;
            if (!options || !IsWindowVisible(options)) return false;
            Settle();
            // Forced means that 4:3 is checked and both other size choices are disabled. It is
            // read before EndDialog, while the controls still exist.
            slideForced = IsDlgButtonChecked(options, IDC_EXPORT_KEEP_FOUR_THIRDS) == BST_CHECKED &&
                          !IsWindowEnabled(GetDlgItem(options, IDC_EXPORT_KEEP_GRAPH_PROPORTIONS)) &&
                          !IsWindowEnabled(GetDlgItem(options, IDC_EXPORT_FREE_SIZE));
            slidePicture = TakePicture(options, "graph_export_slide_options.png");
            if (!slidePicture && ++tries < kPictureTries) return false;
            EndDialog(options, IDCANCEL);
            return true;
        },
        [&] {
            if (CurrentDialogWindow) return false;
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
            return true;
        },
    };
    // The copy widens each byte of the path to one WCHAR, which suits ASCII paths. The zero fill
    // supplies the terminator, so the path must be shorter than the field.
    WCHAR folder[kPathField] = {};
    const std::string home = qvtest::ConfigFolder();
    std::copy(home.begin(), home.end(), folder);
    WCHAR name[kPathField] = u"graph";
    uint32_t filterIndex = 1;
    // Starts as true, so the later check passes only if the cancelled chooser really answered
    // false.
    bool chosen = true;
    Play(std::move(steps), [&] {
        chosen = RunFileDialog(MainWindow, kExportGraphFile, WideSpan(folder), WideSpan(name), filterIndex);
    });
    EXPECT_EQ(g_next, g_steps.size()) << "every step was taken";
    EXPECT_FALSE(chosen);

    // The types the chooser shows are those of the kind's filter list.
    WCHAR list[2048] = {};
    BuildFileDialogFilters(kExportGraphFile, WideSpan(list));
    std::vector<std::string> expected;
    // The list is made of pairs, description then patterns, each ended by a zero, with one more
    // zero after the last pair. For "A", "*.a", "B", "*.b" the loop keeps A, skips *.a, keeps B,
    // skips *.b and stops at the empty entry.
    for (const WCHAR* p = list; *p;) {
        std::string description;
        for (; *p; ++p) description += static_cast<char>(*p);
        expected.push_back(description);
        ++p;
        while (*p) ++p; // the patterns
        ++p;
    }
    EXPECT_EQ(shownFilters, expected);
    // An assertion that ends the test, because the next line indexes the vector at
    // kSlideFilterIndex - 1.
    ASSERT_GE(shownFilters.size(), kSlideFilterIndex);
    EXPECT_EQ(shownFilters[kSlideFilterIndex - 1], "Powerpoint slide (*.pptx)");
    EXPECT_TRUE(optionsButton) << "the chooser has its options button";
    EXPECT_TRUE(slideForced) << "a slide is always 4:3";
    EXPECT_TRUE(chooserPicture && optionsPicture && slidePicture);
}

TEST_F(DialogsOnDisplay, TheFontPickerIsTheDesktopsAndCancelKeepsTheFont)
{
    LOGFONTW font{};
    font.lfHeight = -16;
    CopyString(WideSpan(font.lfFaceName), u"DejaVu Sans");
    COLORREF colour = RGB(10, 20, 30);
    bool seen = false;
    bool chosen = true;
    // A single step: it waits for the picker, takes one picture without retries and cancels, so
    // ChooseFontDialog returns even when the picture failed.
    Play({[&seen] {
              GtkWindow* picker = DesktopDialog();
              if (!picker) return false;
              Settle();
              seen = TakePicture(picker, "font_picker.png");
              gtk_dialog_response(GTK_DIALOG(picker), GTK_RESPONSE_CANCEL);
              return true;
          }},
         [&] { chosen = ChooseFontDialog(0, font, colour); });
    EXPECT_TRUE(seen);
    EXPECT_FALSE(chosen);
    // The height and colour set above must come through unchanged, although the picker was handed
    // both.
    EXPECT_EQ(font.lfHeight, -16);
    EXPECT_EQ(colour, RGB(10, 20, 30));
}

} // namespace
