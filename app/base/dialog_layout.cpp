/*
 * Turns a change of a dialog's rectangle into growth amounts dx and dy and spreads them over its
 * controls. HandleDialogResize works out which edge changed and hands over to
 * LayoutDialogControls, which limits the rectangle, measures it against the one of the previous
 * layout, and applies the common rules and then the matching rows of kTemplateRules. The state
 * between calls is the dialog's OpenDialogEntry: the opening rectangle, the last rectangle and the
 * firstLayout mark. As each step adds to the present position or size of a control, a given growth
 * must be applied once and last must be kept in step with it.
 */
#include "app/base/dialog_layout.h"

#include <algorithm>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"

namespace {

// How far a rule moves or stretches an item, from the growth dx, dy.
enum class By : uint8_t { None, Dx, Dy, HalfDx, RestDx, QuarterDx };
// The page kinds look their items up in CurrentTabPage instead of the dialog; GrowTabPage and
// TellPage act on the page itself and need no item list.
enum class Act : uint8_t {
    Grow,       // an item of the dialog
    Move,
    GrowPage,   // an item of the current tab page
    MovePage,
    GrowTabPage, // the tab page itself
    TellPage,   // the page lays out its own contents
};
// In an item list, "first, kTo, last" is the range first..last.
constexpr uint16_t kTo = 1;
// A list ends at the first 0 or after this many slots, and a range takes three of them. Slots left
// out of a row are zero-filled, which gives the end mark.
constexpr int kRuleItems = 16;

// One row applies one action with one pair of amounts to its items; a template that needs several
// has several rows. An item may stand in more than one row, and the amounts then add up: in 3201,
// item 8511 both grows and moves by half of dx.
struct TemplateRule {
    uint16_t templates[2]; // the second 0 when one template has the rule
    Act act;
    By x;
    By y;
    uint16_t items[kRuleItems];
};

// The rules of each template, in the order they apply; templates not here
// get the common rules only.
constexpr TemplateRule kTemplateRules[] = {
    {{3001, 0}, Act::Grow, By::Dx, By::None, {7305}},
    {{3004, 0}, Act::Grow, By::Dx, By::Dy, {7046}},
    {{3004, 0}, Act::Move, By::Dx, By::None, {7047, 7048}},
    {{3026, 3027}, Act::Grow, By::Dx, By::None, {7113, 7114}},
    {{3028, 0}, Act::Grow, By::Dx, By::None, {7120}},
    {{3036, 0}, Act::Move, By::None, By::Dy, {8541, 7094, 8535, 7091}},
    {{3037, 0}, Act::Move, By::None, By::Dy, {8534, 7091}},
    {{3050, 0}, Act::Grow, By::Dx, By::None, {7000, 7001, 7013, 7014, 7015, 7168, 7169}},
    {{3050, 0}, Act::Grow, By::Dx, By::Dy, {7006}},
    {{3051, 0}, Act::Grow, By::Dx, By::Dy, {7124}},
    {{3054, 0}, Act::Grow, By::Dx, By::Dy, {7046}},
    {{3056, 0}, Act::Grow, By::Dx, By::None, {32004}},
    {{3071, 0}, Act::Grow, By::Dx, By::None, {32002, 7000, 7001}},
    {{3079, 0}, Act::Grow, By::Dx, By::None, {7000, 7004}},
    {{3080, 0}, Act::Grow, By::Dx, By::Dy, {7306}},
    {{3080, 0}, Act::GrowTabPage, By::Dx, By::Dy, {}},
    {{3080, 0}, Act::Grow, By::None, By::Dy, {7344}},
    {{3102, 3169}, Act::Move, By::None, By::Dy, {8534, 7093, 8535, 7091}},
    {{3113, 3177}, Act::Move, By::None, By::Dy, {8536, 7091}},
    {{3116, 0}, Act::Move, By::Dx, By::None, {32003, 7007, 32004, 32007, 7010, 32008}},
    {{3117, 0}, Act::Grow, By::Dx, By::None, {32004}},
    {{3117, 0}, Act::Move, By::Dx, By::Dy, {7309}},
    {{3150, 3151}, Act::Grow, By::Dx, By::Dy, {32010}},
    {{3150, 3151}, Act::Grow, By::HalfDx, By::Dy, {8510, 8511}},
    {{3150, 3151}, Act::Grow, By::Dx, By::None, {32004}},
    {{3150, 3151}, Act::Move, By::HalfDx, By::None, {7433, 8513, 8511}},
    {{3150, 0}, Act::Move, By::None, By::Dy, {32004, 32005, 7094, 32006, 7091}},
    {{3150, 0}, Act::Move, By::Dx, By::Dy, {7100, 32020, 7430, 8591, 32008, 7049}},
    {{3151, 0}, Act::Move, By::None, By::Dy, {32004, 32006, 7091}},
    {{3151, 0}, Act::Move, By::Dx, By::Dy, {32007, 7147, 8532, 7049}},
    // 3208 is 3152 with its width shared in quarters as well as halves.
    {{3152, 3208}, Act::Grow, By::Dx, By::None, {7184, 7196}},
    {{3152, 0}, Act::Grow, By::HalfDx, By::Dy, {7165}},
    {{3208, 0}, Act::Grow, By::QuarterDx, By::Dy, {7165}},
    {{3152, 3208}, Act::Grow, By::RestDx, By::None, {7195}},
    {{3152, 3208}, Act::Grow, By::RestDx, By::Dy, {7166}},
    {{3208, 0}, Act::Grow, By::QuarterDx, By::Dy, {8622}},
    {{3152, 3208}, Act::Move, By::Dx, By::None, {7167, kTo, 7183, 7185, kTo, 7194}},
    {{3152, 3208}, Act::Move, By::None, By::Dy, {7196}},
    {{3152, 3208}, Act::Move, By::HalfDx, By::None, {32005, 7195, 7166}},
    {{3208, 0}, Act::Move, By::QuarterDx, By::None, {32006, 8622}},
    // The plotted function's editor is laid out as the variable editor.
    {{3230, 0}, Act::Grow, By::Dx, By::None, {7184, 7196}},
    {{3230, 0}, Act::Grow, By::HalfDx, By::Dy, {7165}},
    {{3230, 0}, Act::Grow, By::RestDx, By::None, {7195}},
    {{3230, 0}, Act::Grow, By::RestDx, By::Dy, {7166}},
    {{3230, 0}, Act::Move, By::Dx, By::None, {7167, kTo, 7183, 7185, kTo, 7194}},
    {{3230, 0}, Act::Move, By::None, By::Dy, {7196}},
    {{3230, 0}, Act::Move, By::HalfDx, By::None, {32005, 7195, 7166}},
    {{3153, 0}, Act::Grow, By::Dx, By::None, {32001, 32005}},
    {{3154, 3155}, Act::Grow, By::Dx, By::None, {32001, 32004, 32010}},
    {{3156, 0}, Act::Grow, By::Dx, By::None, {32001, 32004, 7440, kTo, 7446}},
    {{3156, 0}, Act::Move, By::Dx, By::None,
     {7450, kTo, 7456, 32006, kTo, 32016, 7460, kTo, 7466, 7470, kTo, 7476, 7580}},
    {{3157, 0}, Act::Grow, By::Dx, By::None, {32002}},
    {{3160, 0}, Act::Grow, By::Dx, By::None, {32001, 32004}},
    {{3162, 3181}, Act::Grow, By::Dx, By::None, {32001, 32004, 7100}},
    {{3170, 0}, Act::Grow, By::Dx, By::None, {7434}},
    {{3171, 0}, Act::Move, By::None, By::Dy, {8534, 7093}},
    {{3175, 3189}, Act::Grow, By::Dx, By::Dy, {7306}},
    {{3175, 3189}, Act::GrowTabPage, By::Dx, By::Dy, {}},
    {{3192, 3182}, Act::Grow, By::Dx, By::Dy, {7306}},
    {{3192, 3182}, Act::GrowTabPage, By::Dx, By::Dy, {}},
    {{3176, 0}, Act::Grow, By::Dx, By::Dy, {7124}},
    {{3176, 0}, Act::Move, By::None, By::Dy, {7049}},
    {{3178, 3217}, Act::Move, By::None, By::Dy, {8535, 7091}},
    {{3243, 0}, Act::Move, By::None, By::Dy, {8535, 7091}},
    {{3179, 3180}, Act::Move, By::None, By::Dy, {8534, 7091}},
    {{3197, 3198}, Act::Move, By::None, By::Dy, {8534, 7091}},
    {{3182, 0}, Act::GrowPage, By::Dx, By::None, {7120}},
    {{3182, 0}, Act::MovePage, By::Dx, By::None, {7311}},
    {{3188, 0}, Act::Grow, By::Dx, By::None, {8565}},
    {{3188, 0}, Act::Move, By::Dx, By::None, {8501}},
    {{3196, 0}, Act::Grow, By::Dx, By::None, {32002, 32004, 32005, 32006}},
    {{3196, 3213}, Act::Move, By::None, By::Dy, {7308}},
    {{3196, 0}, Act::Move, By::Dx, By::Dy, {7309, 7310}},
    {{3201, 0}, Act::Grow, By::Dx, By::Dy, {32010}},
    {{3201, 0}, Act::Grow, By::HalfDx, By::Dy, {8510, 8511}},
    {{3201, 0}, Act::Grow, By::Dx, By::Dy, {32001}},
    {{3201, 0}, Act::Move, By::HalfDx, By::None, {7433, 8513, 8511}},
    {{3201, 0}, Act::Move, By::None, By::Dy, {7038, 32001, 32006}},
    {{3201, 0}, Act::Move, By::Dx, By::Dy, {32007}},
    {{3201, 0}, Act::Move, By::None, By::Dy,
     {7040, 32008, 32011, 32012, 32013, 8514, 8515, 8516, 8520, 8521, 8522, 7042, 7041, 8534}},
    {{3206, 3207}, Act::Grow, By::Dx, By::None, {8549, 8550}},
    {{3206, 0}, Act::Grow, By::Dx, By::Dy, {8551}},
    {{3209, 0}, Act::Grow, By::Dx, By::Dy, {8551}},
    {{3209, 0}, Act::Move, By::Dx, By::Dy, {8561}},
    {{3213, 0}, Act::Grow, By::Dx, By::None, {32002, 32004, 32005}},
    {{3215, 0}, Act::Grow, By::Dx, By::None, {32001}},
    {{3227, 0}, Act::Move, By::Dx, By::None, {7000, kTo, 7005}},
    {{3228, 0}, Act::Grow, By::Dx, By::None, {8578}},
    {{3241, 3242}, Act::Grow, By::HalfDx, By::Dy, {8510, 8511}},
    {{3241, 3242}, Act::Move, By::HalfDx, By::None, {7433, 8513, 8511}},
    {{3241, 0}, Act::Move, By::None, By::Dy, {32006, 7091, 32007, 7099}},
    {{3242, 0}, Act::Move, By::None, By::Dy, {32006, 7091}},
    {{3241, 3242}, Act::Move, By::Dx, By::Dy, {7100, 7049, 7050}},
    {{3242, 0}, Act::Move, By::Dx, By::None, {8593}},
    {{3247, 0}, Act::Grow, By::Dx, By::Dy, {32010}},
    {{3247, 0}, Act::Grow, By::HalfDx, By::Dy, {8510, 8511}},
    {{3247, 0}, Act::Move, By::HalfDx, By::None, {7433, 8513, 8511}},
    {{3247, 0}, Act::Move, By::None, By::Dy, {32005, 7094, 32006, 7091}},
    {{3249, 0}, Act::Grow, By::Dx, By::Dy, {7306}},
    {{3249, 0}, Act::GrowTabPage, By::Dx, By::Dy, {}},
    {{3249, 0}, Act::GrowPage, By::Dx, By::None, {7093, 7092, 8596, 7094, 7095, 7096, 7091}},
    {{3249, 0}, Act::GrowPage, By::Dx, By::Dy, {8508}},
    {{3249, 0}, Act::MovePage, By::Dx, By::None, {32004, 7044, 7045, 7128, 7129, 8586}},
    {{3249, 0}, Act::MovePage, By::None, By::Dy, {8538, 8597, 8539, 8559}},
    {{3249, 0}, Act::TellPage, By::None, By::None, {}},
};

// The dialogs whose rules split a width change into halves or quarters:
// only even steps keep them whole.
constexpr uint32_t kEvenWidthTemplates[] = {3150, 3151, 3152, 3201, 3208, 3230, 3241, 3242};
// A dialog with this item shares its height change between two halves.
constexpr int32_t kSplitHeightItem = 8506;
// Its place on screen decides which controls ApplyDividerRule moves, and its height follows dy.
constexpr int32_t kDividerItem = 8531;

// Turns a growth kind into pixels. RestDx is what HalfDx leaves, so the two always add up to dx:
// for 11 they give 5 and 6. Division drops the remainder, so a QuarterDx of 10 is 2. Shrinking
// comes through as negative amounts.
int32_t Amount(By by, int32_t dx, int32_t dy)
{
    switch (by) {
    case By::None: return 0;
    case By::Dx: return dx;
    case By::Dy: return dy;
    case By::HalfDx: return dx / 2;
    case By::RestDx: return dx - dx / 2;
    case By::QuarterDx: return dx / 4;
    }
    // Reached only by a value outside the enumeration, which then moves nothing.
    return 0;
}

bool Has(HWND dialog, int32_t item) { return GetDlgItem(dialog, item) != nullptr; }

// The service may be unset; the dialog then counts as left to right.
bool RightToLeft()
{
    const DialogShellServices& shell = GetDialogShellServices();
    return shell.RightToLeftUi && shell.RightToLeftUi();
}

// The item's rectangle in its dialog's client coordinates, left below
// right also in a mirrored dialog.
bool ItemRect(HWND dialog, HWND item, RECT& r)
{
    if (!GetWindowRect(item, &r)) return false;
    // The RECT is passed as two points, its top left and bottom right corners, from screen to
    // client coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    // MoveDialogItemBy uses left as the position to set, so it has to be the smaller edge.
    if (r.left > r.right) std::swap(r.left, r.right);
    return true;
}

// Adds to the size the window has now, so calling it twice grows it twice. A null or vanished
// window is passed over.
void GrowWindow(HWND window, int32_t width, int32_t height)
{
    RECT r{};
    if (!window || !GetWindowRect(window, &r)) return;
    // Shrinking stops at 0: a control 20 wide with a width of -30 becomes 0 wide, not -10. The
    // position arguments are ignored under SWP_NOMOVE, and SWP_NOCOPYBITS drops the old picture so
    // that the control is drawn anew at its new size.
    SetWindowPos(window, nullptr, 0, 0, std::max<int32_t>(0, r.right - r.left + width),
                 std::max<int32_t>(0, r.bottom - r.top + height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

// Carries out one row of the table. The caller has already matched the template; here the row's
// kinds become pixels, the owner of the items is chosen, and the list is unpacked into single ids.
void ApplyRule(const TemplateRule& rule, HWND dialog, int32_t dx, int32_t dy)
{
    const int32_t x = Amount(rule.x, dx, dy);
    const int32_t y = Amount(rule.y, dx, dy);
    // The flags follow the kinds of the row, not the pixel amounts, so a direction marked None
    // keeps its coordinate whatever dx and dy are.
    const int32_t flags = (rule.x != By::None ? kMoveAcross : 0) | (rule.y != By::None ? kMoveDown : 0);
    const bool onPage = rule.act == Act::GrowPage || rule.act == Act::MovePage;
    if (rule.act == Act::GrowTabPage) {
        GrowWindow(CurrentTabPage, x, y);
        return;
    }
    if (rule.act == Act::TellPage) {
        // SendMessageW returns only when the page has handled the message. The row with this
        // action stands after the rows that size the page and its items, so the page sees their
        // results.
        if (CurrentTabPage && IsWindow(CurrentTabPage)) SendMessageW(CurrentTabPage, kLayOutTabPageMessage, 0, 0);
        return;
    }
    // GetDlgItem finds only direct children, so items on a tab page have to be looked up in the
    // page.
    const HWND owner = onPage ? CurrentTabPage : dialog;
    if (!owner || !IsWindow(owner)) return;
    const bool grow = rule.act == Act::Grow || rule.act == Act::GrowPage;
    // For {7167, kTo, 7183, 7185, kTo, 7194} the first pass covers 7167 to 7183 and sets i to 2;
    // the loop's own step then lands on 7185, which starts the second range. 7184 stays out of it
    // and is grown by another row.
    for (int i = 0; i < kRuleItems && rule.items[i] != 0; ++i) {
        int32_t first = rule.items[i];
        int32_t last = first;
        // The bound keeps the look ahead inside the array. Since kTo is 1, a control with id 1
        // cannot be listed after another item: it would be read as the range mark.
        if (i + 2 < kRuleItems && rule.items[i + 1] == kTo) {
            last = rule.items[i + 2];
            i += 2;
        }
        // Ids of the range that the owner lacks are skipped by the item functions, so a range may
        // have gaps.
        for (int32_t item = first; item <= last; ++item) {
            if (grow) GrowDialogItem(owner, x, y, item);
            else MoveDialogItemBy(owner, x, y, item, flags);
        }
    }
}

// Items right of the vertical divider and above its lower end follow the
// width change, except the buttons and the grip.
void ApplyDividerRule(HWND dialog, int32_t dx)
{
    HWND divider = GetDlgItem(dialog, kDividerItem);
    RECT line{};
    // The rectangle is taken once, before the loop, because the divider itself may be moved during
    // it; the later children must still be compared with its old place.
    if (!divider || !GetWindowRect(divider, &line)) return;
    const bool rightToLeft = RightToLeft();
    // The moves keep the z-order, so the chain of siblings stays intact while it is being walked.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int32_t id = GetDlgCtrlID(child);
        // ApplyCommonRules has already moved IDOK and the size grip by now; moving them here too
        // would count dx twice.
        if (id == IDOK || id == IDCANCEL || id == kSizeGripId) continue;
        RECT r{};
        if (!GetWindowRect(child, &r)) continue;
        // These are screen coordinates, which are not mirrored, so the comparison turns round for
        // a right-to-left dialog. Equality counts as beyond, which lets the divider itself move
        // along with the controls beside it.
        const bool beyond = rightToLeft ? r.left <= line.left : r.left >= line.left;
        if (beyond && r.top < line.bottom) MoveDialogItemBy(dialog, dx, 0, id, kMoveAcross);
    }
}

// Applies the rules keyed by id alone. They need no test for the template, since ids the dialog
// lacks are skipped; only 7126, the divider and the split-height item switch between cases.
void ApplyCommonRules(HWND dialog, int32_t dx, int32_t dy)
{
    // With 7126 present, item 1 follows only the width and keeps its height in the dialog; without
    // it, items 1 and 2 follow both directions.
    if (Has(dialog, 7126)) {
        for (int32_t item : {7127, 7189, 7164, 7125, 7126, 1}) MoveDialogItemBy(dialog, dx, 0, item, kMoveAcross);
        MoveDialogItemBy(dialog, 0, dy, 3, kMoveDown);
    } else {
        for (int32_t item : {1, 2, 8530}) MoveDialogItemBy(dialog, dx, dy, item, kMoveAcross | kMoveDown);
        for (int32_t item : {3, 8507}) MoveDialogItemBy(dialog, 0, dy, item, kMoveDown);
    }
    MoveDialogItemBy(dialog, dx, dy, kSizeGripId, kMoveAcross | kMoveDown);
    // Must come before the divider grows by dy, because the rule compares the controls with its
    // lower end as it was.
    if (Has(dialog, kDividerItem)) ApplyDividerRule(dialog, dx);
    GrowDialogItem(dialog, 0, dy, kDividerItem);
    for (int32_t item : {7311, 7432}) MoveDialogItemBy(dialog, dx, 0, item, kMoveAcross);
    for (int32_t item : {7038, 7039, 7091, 7099, 7092, 7589, 7093, 8596, 7094, 7095, 7096, 7097, 7098, 7405}) {
        GrowDialogItem(dialog, dx, 0, item);
    }
    GrowDialogItem(dialog, 0, dy, 8566);
    for (int32_t item = 7501; item <= 7524; ++item) GrowDialogItem(dialog, dx, 0, item);
    if (Has(dialog, kSplitHeightItem)) {
        // With dy 10, item 7024 grows by 5, 8548 and the split item move down by 5, and the split
        // item grows by the other 5, so its lower edge ends 10 further down. LayoutDialogControls
        // has turned an odd dy into 0 for such dialogs, so both halves are equal.
        const int32_t half = dy / 2;
        GrowDialogItem(dialog, dx, half, 7024);
        MoveDialogItemBy(dialog, 0, half, 8548, kMoveDown);
        MoveDialogItemBy(dialog, 0, half, kSplitHeightItem, kMoveDown);
        GrowDialogItem(dialog, dx, dy - half, kSplitHeightItem);
    } else {
        GrowDialogItem(dialog, dx, dy, 8508);
    }
}

void Shift(RECT& r, int32_t x, int32_t y)
{
    r.left += x;
    r.right += x;
    r.top += y;
    r.bottom += y;
}

// The answer makes LayoutDialogControls refuse odd width steps for this template.
bool EvenWidthOnly(uint32_t templateId)
{
    return std::find(std::begin(kEvenWidthTemplates), std::end(kEvenWidthTemplates), templateId) !=
           std::end(kEvenWidthTemplates);
}

} // namespace

// The amounts are differences, and negative ones shrink the item. A missing id gives a null
// window, which GrowWindow passes over.
void GrowDialogItem(HWND dialog, int32_t width, int32_t height, int32_t item)
{
    GrowWindow(GetDlgItem(dialog, item), width, height);
}

// Reads the position in the same client coordinates that SetWindowPos expects for a child. In a
// mirrored dialog these count from the right, so a positive x moves the item to the left on screen
// and the rules need no case of their own.
void MoveDialogItemBy(HWND dialog, int32_t x, int32_t y, int32_t item, int32_t flags)
{
    HWND control = GetDlgItem(dialog, item);
    RECT r{};
    if (!control || !ItemRect(dialog, control, r)) return;
    if (flags & kMoveAcross) r.left += x;
    if (flags & kMoveDown) r.top += y;
    SetWindowPos(control, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CloseDialogBand(HWND dialog, int32_t top, int32_t height)
{
    RECT window{};
    // The window rectangle is read before anything moves; the new height is worked out from it
    // below.
    if (height <= 0 || !GetWindowRect(dialog, &window)) return;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        if (!ItemRect(dialog, child, r)) continue;
        // With top 100 and height 30, a control at 130 goes to 100 while one at 129 stays. The
        // size grip moves wherever it is, as it has to stay in the corner of the shorter dialog.
        if (r.top < top + height && GetDlgCtrlID(child) != kSizeGripId) continue;
        SetWindowPos(child, nullptr, r.left, r.top - height, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The shorter dialog is the size it opened at: the next layout records
    // it afresh instead of taking it for a shrink below the opening size.
    if (OpenDialogEntry* entry = FindOpenDialogEntry(dialog)) entry->firstLayout = 1;
    // SetWindowPos sends its messages before it returns, so a layout may already have run inside
    // this call with the mark set above. That is why the mark comes first.
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left,
                 window.bottom - window.top - height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The entry is looked up again after those messages. If the mark is still set, no layout has
    // run, and this call records the new rectangle without moving a control.
    if (OpenDialogEntry* entry = FindOpenDialogEntry(dialog); entry && entry->firstLayout)
        HandleDialogResize(dialog);
}

// Compares the window with the last layout and names the changed edge in the terms of WM_SIZING,
// so that both messages share LayoutDialogControls.
bool HandleDialogResize(HWND dialog)
{
    OpenDialogEntry* entry = FindOpenDialogEntry(dialog);
    RECT now{};
    if (!entry || !GetWindowRect(dialog, &now)) return false;
    // On the first call both rectangles become the present one, so the comparison below finds no
    // change and nothing moves.
    if (entry->firstLayout) {
        entry->firstLayout = 0;
        entry->opening = now;
        entry->last = now;
    }
    const RECT& last = entry->last;
    const bool left = now.left != last.left;
    const bool right = now.right != last.right;
    const bool vertical = now.top != last.top || now.bottom != last.bottom;
    int32_t edge = 0;
    // A plain move also comes here, as both side edges differ. LayoutDialogControls sorts it out:
    // from 100..500 to 120..520 it shifts the last rectangle by 20, and dx becomes 520 - 520 = 0.
    if (left || right) edge = vertical ? WMSZ_BOTTOMRIGHT : WMSZ_RIGHT;
    else if (now.top != last.top) edge = WMSZ_TOP;
    else if (now.bottom != last.bottom) edge = WMSZ_BOTTOM;
    else return false;
    return LayoutDialogControls(dialog, edge, now);
}

// The order matters: first allow for a move, then hold the proposal to the opening size, then
// measure the growth, then drop odd steps, then store the result, and only then touch the
// controls.
bool LayoutDialogControls(HWND dialog, int32_t edge, RECT& proposed)
{
    OpenDialogEntry* entry = FindOpenDialogEntry(dialog);
    RECT now{};
    if (!entry || !GetWindowRect(dialog, &now)) return false;
    if (entry->firstLayout) {
        entry->firstLayout = 0;
        entry->opening = now;
        entry->last = now;
    }
    // A dialog moved since the last layout (its left or right edge differs
    // from the last rectangle's) takes its rectangles along, so that the
    // move is not taken for growth; a changed top or bottom alone is a
    // resize from that edge.
    if (now.left != entry->last.left || now.right != entry->last.right) {
        // Both rectangles shift by the same offset and keep their sizes. A left edge pulled from
        // 100 to 80 with the right one at 500 turns last into 80..480, so the right edge still
        // yields the growth of 20.
        const int32_t x = now.left - entry->last.left;
        const int32_t y = now.top - entry->last.top;
        Shift(entry->last, x, y);
        Shift(entry->opening, x, y);
    }
    const RECT& opening = entry->opening;
    const RECT& last = entry->last;
    // Both edges are restored together: with an opening of 100..500, a proposal of 100..450
    // becomes 100..500.
    if (proposed.right - proposed.left < opening.right - opening.left) {
        proposed.left = opening.left;
        proposed.right = opening.right;
    }
    if (proposed.bottom - proposed.top < opening.bottom - opening.top) {
        proposed.top = opening.top;
        proposed.bottom = opening.bottom;
    }
    int32_t dx = 0;
    int32_t dy = 0;
    // Growth is positive whichever edge is dragged: bottom and right count forwards, top and left
    // backwards, so a left edge going from 100 to 90 gives dx 10. A corner matches one line for
    // each direction.
    if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT) dy = proposed.bottom - last.bottom;
    if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) dx = proposed.right - last.right;
    if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) dy = last.top - proposed.top;
    if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) dx = last.left - proposed.left;
    // An odd step is put off rather than lost. The old edges are written back and last keeps them,
    // so after a refused step of 7 the next pixel is measured from the same place and gives 8.
    if (dx % 2 != 0 && EvenWidthOnly(entry->templateId)) {
        proposed.left = last.left;
        proposed.right = last.right;
        dx = 0;
    }
    // The same for the height, but decided by the presence of the item rather than by the
    // template.
    if (dy % 2 != 0 && Has(dialog, kSplitHeightItem)) {
        proposed.top = last.top;
        proposed.bottom = last.bottom;
        dy = 0;
    }
    // Copied because the rules below send messages to controls; nothing after the next line reads
    // the entry any more.
    const uint32_t templateId = entry->templateId;
    // Stored before the controls move and even when nothing is left to do. The WM_SIZE that
    // follows a WM_SIZING then finds its rectangle equal to last, and the growth is not applied a
    // second time.
    entry->last = proposed;
    if (dx == 0 && dy == 0) return false;
    ApplyCommonRules(dialog, dx, dy);
    // The whole table is walked, without stopping at a match, since a template can have several
    // rows; 3004 has one that grows and one that moves.
    for (const TemplateRule& rule : kTemplateRules) {
        // Handlers run by the moves may destroy the dialog, so it is checked before each row.
        if (!IsWindow(dialog)) return false;
        // A second entry of 0 means none, so a template id of 0 must not match it.
        if (rule.templates[0] == templateId || (rule.templates[1] != 0 && rule.templates[1] == templateId)) {
            ApplyRule(rule, dialog, dx, dy);
        }
    }
    if (!IsWindow(dialog)) return false;
    // Paints the dialog now instead of waiting for the message queue to empty, so the picture
    // keeps up with the dragging.
    UpdateWindow(dialog);
    return true;
}
