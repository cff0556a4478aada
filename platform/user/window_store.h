// The records of the window manager and the handle table behind HWND.
//
// A window's data hangs off its handle: callers see only HWND values, and
// every call looks the handle up here, so a null, stale or foreign handle is
// answered with ERROR_INVALID_WINDOW_HANDLE instead of touching memory.
//
// A handle value is the process id in the high 32 bits and a slot index and
// generation in the low 32 bits, so handles are unique across the running
// instances of the user and a stale handle never finds the slot's next
// window.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/text.h"
#include "platform/user.h"

namespace qvplatform {

struct MdiClientData;

struct WindowClass {
    WString name;   // empty for a class known by its atom only
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    LPCWSTR menuName = nullptr;
    WString menuNameText; // owns the text when the menu name is not an integer id
    std::vector<BYTE> extra;
    int windows = 0; // windows of the class that exist
    bool system = false;
};

struct WindowProperty {
    WString name; // empty when known by atom
    ATOM atom = 0;
    HANDLE data = nullptr;
};

struct Window {
    HWND handle = nullptr;
    WindowClass* windowClass = nullptr;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    WString text;
    HINSTANCE instance = nullptr;
    DWORD thread = 0;     // the thread that made the window
    UINT_PTR id = 0;      // the control id of a child; the menu of a top-level window
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    std::vector<WindowProperty> properties;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;

    Window* parent = nullptr;              // the desktop for top-level windows
    Window* owner = nullptr;               // top-level windows only
    std::vector<Window*> children;         // front (top of the z-order) first

    // Position of the window in its parent's client area (mirrored when the
    // parent lays out right to left), and the client area as insets from
    // the window's edges.
    RECT rect{};
    RECT insets{};
    RECT normalRect{}; // the restored position while minimised or maximised
    bool hasNormalRect = false;

    bool messageOnly = false; // a child of HWND_MESSAGE: never shown nor broadcast to
    bool created = false;    // WM_NCCREATE succeeded
    bool destroying = false; // DestroyWindow is under way
    bool dead = false;       // WM_NCDESTROY was sent; the handle is gone
    int locks = 0;           // calls under way that hold the record

    std::unique_ptr<MdiClientData> mdi; // MDI client windows only
};

// The desktop: the parent of every top-level window.
Window* Desktop();

// Looks a handle up: the live window, or null with the last error set to
// ERROR_INVALID_WINDOW_HANDLE. The desktop's handle finds the desktop.
Window* FindWindowRecord(HWND handle);
// Without touching the last error.
Window* PeekWindowRecord(HWND handle);
// True when the handle names a window of another process (its pid part
// differs from ours and is not 0).
bool IsForeignHandle(HWND handle);
DWORD ProcessIdOfHandle(HWND handle);

// Allocates the record and its handle; the record lives until it is dead
// and no lock holds it.
Window* NewWindowRecord();
// Takes the handle out of the table (IsWindow fails from now on) and frees
// the record once no call holds it.
void RetireWindowRecord(Window* window);
// How many records have been retired since the process started: a holder
// of per-window state that saw the same count last time knows that every
// window it keeps state for is still alive.
uint64_t RetiredWindowCount();

// Keeps a window's record alive across a call that may destroy it.
class WindowLock {
public:
    explicit WindowLock(Window* window);
    ~WindowLock();
    WindowLock(const WindowLock&) = delete;
    WindowLock& operator=(const WindowLock&) = delete;

private:
    Window* window_;
};

// Calls a window procedure. Every entry into a procedure goes through here:
// it holds the window's record, and it stops a procedure that recurses
// without bound with ERROR_STACK_OVERFLOW (answering 0) before the stack
// runs out.
LRESULT CallProcedure(WNDPROC procedure, Window* window, UINT message, WPARAM wParam,
                      LPARAM lParam);
// Sends a message to a window of this process: its procedure's answer, or 0
// when the window is destroyed during the call.
LRESULT SendToWindow(Window* window, UINT message, WPARAM wParam, LPARAM lParam);

// Classes.
WindowClass* FindClass(LPCWSTR nameOrAtom);
// Registers a class of the layer (MDICLIENT, the standard controls, the
// dialog class), optionally under a fixed atom such as 0x8002.
ATOM RegisterSystemClass(const WNDCLASSEXW& wc, ATOM fixedAtom);
// Modules of the layer that bring their own classes (the MDI client, the
// controls, dialogs) name a function that registers them; the functions run
// before the first class look-up. Used as a static initialiser.
bool AddSystemClassProvider(void (*provider)());

// Every window of the process (not the desktop), in creation order.
std::vector<Window*> AllWindows();
// The handles of the top-level windows, front first.
std::vector<HWND> TopLevelHandles();
// The handles of the window's descendants, parent before its children.
void CollectDescendants(Window* window, std::vector<HWND>& out);

bool IsDescendant(const Window* ancestor, const Window* window);
inline bool IsTopLevel(const Window* window) { return window->parent == Desktop(); }

} // namespace qvplatform
