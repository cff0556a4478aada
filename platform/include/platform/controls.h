// The standard controls of the layer: their class names, styles, messages
// and notifications, and the records of owner-drawn controls. The button
// basics the dialog manager relies on are in platform/dialog.h.
#pragma once

#include "platform/dialog.h"
#include "platform/gdi.h"

// Declares the constants and records that a window procedure shares with button and static
// controls, and with the owner-drawn items of menus, lists and combo boxes. Style words mix single
// bits with small numbered fields, so a field has to be masked before it is compared: the static
// kind is style & SS_TYPEMASK, and SS_WORDELLIPSIS (0xC000) is both other ellipsis bits together.
// For owner drawing, MEASUREITEMSTRUCT carries the item's size back from the owner, and
// DRAWITEMSTRUCT tells it what to paint, where and in which state.
QV_EXTERN_C_BEGIN

#define WC_BUTTONW u"Button"
#define WC_STATICW u"Static"

// Button styles beyond the kind.
#define BS_TEXT 0x00000000L
#define BS_LEFTTEXT 0x00000020L
#define BS_RIGHTBUTTON BS_LEFTTEXT
#define BS_LEFT 0x00000100L
#define BS_RIGHT 0x00000200L
#define BS_CENTER 0x00000300L
#define BS_TOP 0x00000400L
#define BS_BOTTOM 0x00000800L
#define BS_VCENTER 0x00000C00L
#define BS_PUSHLIKE 0x00001000L
#define BS_MULTILINE 0x00002000L
#define BS_NOTIFY 0x00004000L
#define BS_FLAT 0x00008000L

#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BN_PUSHED BN_HILITE
#define BN_UNPUSHED BN_UNHILITE
#define BN_DBLCLK BN_DOUBLECLICKED

// Static controls: the kind, and what the text kinds do with their text.
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_GRAYFRAME 0x00000008L
#define SS_WHITEFRAME 0x00000009L
#define SS_USERITEM 0x0000000AL
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_ENHMETAFILE 0x0000000FL
#define SS_ETCHEDHORZ 0x00000010L
#define SS_ETCHEDVERT 0x00000011L
#define SS_ETCHEDFRAME 0x00000012L
#define SS_TYPEMASK 0x0000001FL
#define SS_REALSIZECONTROL 0x00000040L
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_RIGHTJUST 0x00000400L
#define SS_REALSIZEIMAGE 0x00000800L
#define SS_SUNKEN 0x00001000L
#define SS_EDITCONTROL 0x00002000L
#define SS_ENDELLIPSIS 0x00004000L
#define SS_PATHELLIPSIS 0x00008000L
#define SS_WORDELLIPSIS 0x0000C000L
#define SS_ELLIPSISMASK 0x0000C000L

#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173

#define STN_CLICKED 0
#define STN_DBLCLK 1
#define STN_ENABLE 2
#define STN_DISABLE 3

// Owner drawing.
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020
#define ODS_COMBOBOXEDIT 0x1000

typedef struct {
    // One ODT_ number, to be compared whole and not tested as bits: ODT_COMBOBOX (3) has the bits
    // of ODT_MENU (1) and ODT_LISTBOX (2).
    UINT CtlType;
    UINT CtlID;
    // An empty list box or combo box gives -1, which reads as 0xFFFFFFFF in this unsigned field,
    // so check for it before using the value as an index.
    UINT itemID;
    UINT itemAction;
    // ODS_ bits that can be set together: a selected item with the focus has 0x0011, so test each
    // with & rather than ==.
    UINT itemState;
    // For ODT_MENU this holds the menu's handle, not a window.
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

typedef struct {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    // The owner writes the width and height here, in pixels; the other fields are input that
    // identifies the item.
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

QV_EXTERN_C_END
