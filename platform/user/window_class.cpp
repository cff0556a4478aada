// Window classes: registration, look-up by name or atom, class values.
#include <cstring>

#include "platform/core/last_error.h"
#include "platform/core/text.h"
#include "platform/user/window_store.h"

using qvplatform::FailWith;
using qvplatform::WindowClass;
using qvplatform::WString;

namespace {

// Atoms of registered classes start where the system's integer atoms end.
constexpr ATOM kFirstClassAtom = 0xC000;

// Function-local and never destroyed, so the list exists whichever static initialiser asks first
// and still does while the process exits. It owns the records until UnregisterClassW deletes them.
// Since it stores pointers, growing it does not move a WindowClass that windows refer to.
std::vector<WindowClass*>& Classes()
{
    static std::vector<WindowClass*>* classes = new std::vector<WindowClass*>;
    return *classes;
}

// Filled by AddSystemClassProvider from static initialisers, whose order across source files is
// not fixed; building the list on first use makes it ready for the earliest of them.
std::vector<void (*)()>& Providers()
{
    static std::vector<void (*)()>* providers = new std::vector<void (*)()>;
    return *providers;
}

// Only counts upwards: the atom of an unregistered class is not handed out again.
ATOM g_nextAtom = kFirstClassAtom;
bool g_providersRun = false;

// Runs the providers once, in the order they were added. A provider has to be added before the
// first look-up or application registration, because later additions are not called.
void RunProviders()
{
    if (g_providersRun) return;
    // Set before the loop, so that a provider which itself looks a class up returns here at once
    // instead of starting the loop again.
    g_providersRun = true;
    for (auto provider : Providers()) provider();
}

// Finds a class by atom, by "#number" or by name without regard to case. It neither runs the
// providers nor sets the last error; both are left to the callers.
WindowClass* Lookup(LPCWSTR nameOrAtom)
{
    if (!nameOrAtom) return nullptr;
    if (IS_INTRESOURCE(nameOrAtom)) {
        const ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(nameOrAtom));
        for (WindowClass* c : Classes()) {
            if (c->atom == atom) return c;
        }
        return nullptr;
    }
    const qvplatform::WStringView name = qvplatform::WideView(nameOrAtom);
    // "#32770" names the class of atom 32770 (0x8002).
    if (name.size() > 1 && name[0] == u'#') {
        // Digits are gathered until the value passes 0xFFFF, so it stays far from overflow.
        // "#32770" gives 32770 and is looked up as an atom; "#12ab" and "#70000" end above 0xFFFF
        // and are treated as ordinary names below.
        unsigned value = 0;
        for (size_t i = 1; i < name.size() && value <= 0xFFFF; ++i) {
            if (name[i] < u'0' || name[i] > u'9') {
                value = 0x10000;
                break;
            }
            value = value * 10 + static_cast<unsigned>(name[i] - u'0');
        }
        if (value <= 0xFFFF) return Lookup(MAKEINTATOM(value));
    }
    for (WindowClass* c : Classes()) {
        // Atom-only classes have an empty name and are skipped, so an empty search string cannot
        // match one of them.
        if (!c->name.empty() && qvplatform::EqualsIgnoreCase(c->name, name)) return c;
    }
    return nullptr;
}

// The common path of all registrations: checks the input, refuses duplicates, then copies the
// description into a new record. Returns the class's atom, or 0 with the last error set.
ATOM AddClass(const WNDCLASSEXW& wc, ATOM fixedAtom, bool system)
{
    if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 ||
        wc.cbClsExtra > 40000 || wc.cbWndExtra > 40000) {
        return FailWith(ERROR_INVALID_PARAMETER, ATOM{0});
    }
    // An empty name is what marks an atom-only class in Lookup, FillClassInfo and GetClassNameW,
    // so it cannot be accepted as a real name.
    if (!IS_INTRESOURCE(wc.lpszClassName) && qvplatform::WideLength(wc.lpszClassName) == 0) {
        return FailWith(ERROR_INVALID_PARAMETER, ATOM{0});
    }
    // The layer's own classes must be in the list before the duplicate check, or an application
    // could take one of their names first. System registrations skip this because they come from
    // the providers.
    if (!system) RunProviders();
    // The instance plays no part in the comparison: a name or atom can be registered once per
    // process, whichever module asks.
    if (Lookup(wc.lpszClassName)) return FailWith(ERROR_CLASS_ALREADY_EXISTS, ATOM{0});
    auto* c = new WindowClass;
    if (IS_INTRESOURCE(wc.lpszClassName)) {
        // The name stays empty and the atom is the caller's own; fixedAtom is not used for such a
        // class.
        c->atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(wc.lpszClassName));
    } else {
        c->name = WString(qvplatform::WideView(wc.lpszClassName));
        if (fixedAtom) {
            c->atom = fixedAtom;
        } else {
            // Automatic atoms run from 0xC000 to 0xFFFE. At 0xFFFF registration fails, since one
            // more step would wrap the 16-bit counter to 0, the failure value.
            if (g_nextAtom == 0xFFFF) {
                delete c;
                return FailWith(ERROR_NOT_ENOUGH_MEMORY, ATOM{0});
            }
            c->atom = g_nextAtom++;
        }
    }
    c->style = wc.style;
    c->procedure = wc.lpfnWndProc;
    c->classExtra = wc.cbClsExtra;
    c->windowExtra = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->smallIcon = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) {
        c->menuNameText = WString(qvplatform::WideView(wc.lpszMenuName));
        // Points into the record's own copy, so the caller's string may go away after
        // registration. This holds because the record stays at one heap address.
        c->menuName = c->menuNameText.c_str();
    } else {
        c->menuName = wc.lpszMenuName;
    }
    c->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
    c->system = system;
    Classes().push_back(c);
    return c->atom;
}

// Leaves cbSize alone. The menu and class name pointers refer to the class record's own storage,
// so they are valid only until the class is unregistered.
void FillClassInfo(const WindowClass& c, WNDCLASSEXW& wc)
{
    wc.style = c.style;
    wc.lpfnWndProc = c.procedure;
    wc.cbClsExtra = c.classExtra;
    wc.cbWndExtra = c.windowExtra;
    wc.hInstance = c.instance;
    wc.hIcon = c.icon;
    wc.hIconSm = c.smallIcon;
    wc.hCursor = c.cursor;
    wc.hbrBackground = c.background;
    wc.lpszMenuName = c.menuName;
    wc.lpszClassName = c.name.empty() ? MAKEINTATOM(c.atom) : c.name.c_str();
}

// For a bad handle FindWindowRecord has already set ERROR_INVALID_WINDOW_HANDLE, which is why the
// callers just return 0 on null.
WindowClass* ClassOfWindow(HWND window)
{
    qvplatform::Window* w = qvplatform::FindWindowRecord(window);
    return w ? w->windowClass : nullptr;
}

} // namespace

qvplatform::WindowClass* qvplatform::FindClass(LPCWSTR nameOrAtom)
{
    RunProviders();
    return Lookup(nameOrAtom);
}

ATOM qvplatform::RegisterSystemClass(const WNDCLASSEXW& wc, ATOM fixedAtom)
{
    return AddClass(wc, fixedAtom, true);
}

bool qvplatform::AddSystemClassProvider(void (*provider)())
{
    Providers().push_back(provider);
    return true;
}

QV_EXTERN_C ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc)
{
    // The size must match exactly; it is the only check made here, the rest is in AddClass.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW)) return FailWith(ERROR_INVALID_PARAMETER, ATOM{0});
    return AddClass(*wc, 0, false);
}

QV_EXTERN_C ATOM WINAPI RegisterClassW(const WNDCLASSW* wc)
{
    if (!wc) return FailWith(ERROR_INVALID_PARAMETER, ATOM{0});
    // Widened to the extended form so that both registrations share AddClass. The small icon stays
    // null, as WNDCLASSW has no field for it.
    WNDCLASSEXW ex{};
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return AddClass(ex, 0, false);
}

// Refuses a class that still has windows, because their records point to the WindowClass deleted
// here. System classes are reported as not existing and stay registered.
QV_EXTERN_C BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    WindowClass* c = qvplatform::FindClass(className);
    if (!c || c->system) return FailWith(ERROR_CLASS_DOES_NOT_EXIST, FALSE);
    if (c->windows > 0) return FailWith(ERROR_CLASS_HAS_WINDOWS, FALSE);
    auto& classes = Classes();
    for (size_t i = 0; i < classes.size(); ++i) {
        if (classes[i] == c) {
            classes.erase(classes.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    delete c;
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI GetClassInfoExW(HINSTANCE, LPCWSTR className, LPWNDCLASSEXW wc)
{
    if (!wc) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    WindowClass* c = qvplatform::FindClass(className);
    if (!c) return FailWith(ERROR_CLASS_DOES_NOT_EXIST, FALSE);
    FillClassInfo(*c, *wc);
    // The atom serves as the TRUE value; a registered class has a non-zero one.
    return c->atom;
}

QV_EXTERN_C BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSW wc)
{
    if (!wc) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    WNDCLASSEXW ex{};
    ex.cbSize = sizeof ex;
    // The extended call sets the last error on failure, and wc is then left untouched.
    const BOOL found = GetClassInfoExW(instance, className, &ex);
    if (!found) return FALSE;
    wc->style = ex.style;
    wc->lpfnWndProc = ex.lpfnWndProc;
    wc->cbClsExtra = ex.cbClsExtra;
    wc->cbWndExtra = ex.cbWndExtra;
    wc->hInstance = ex.hInstance;
    wc->hIcon = ex.hIcon;
    wc->hCursor = ex.hCursor;
    wc->hbrBackground = ex.hbrBackground;
    wc->lpszMenuName = ex.lpszMenuName;
    wc->lpszClassName = ex.lpszClassName;
    return found;
}

QV_EXTERN_C int WINAPI GetClassNameW(HWND window, LPWSTR buffer, int size)
{
    WindowClass* c = ClassOfWindow(window);
    if (!c) return 0;
    if (!buffer || size <= 0) return FailWith(ERROR_INSUFFICIENT_BUFFER, 0);
    WString name = c->name;
    // A class without a name answers in the form Lookup accepts, such as "#32770".
    if (name.empty()) name = u"#" + qvplatform::FromUtf8(std::to_string(c->atom));
    // One place is kept for the terminator: "Button" with size 4 is cut to "But" and returns 3.
    const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return static_cast<int>(n);
}

QV_EXTERN_C ULONG_PTR WINAPI GetClassLongPtrW(HWND window, int index)
{
    WindowClass* c = ClassOfWindow(window);
    if (!c) return 0;
    if (index >= 0) {
        // A whole pointer-sized value must fit: with 16 extra bytes, index 8 is the last one
        // accepted.
        if (static_cast<size_t>(index) + sizeof(ULONG_PTR) > c->extra.size()) {
            return FailWith(ERROR_INVALID_INDEX, ULONG_PTR{0});
        }
        ULONG_PTR value = 0;
        std::memcpy(&value, c->extra.data() + index, sizeof value);
        return value;
    }
    switch (index) {
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(c->menuName);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c->background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c->cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c->icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c->smallIcon);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c->instance);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c->windowExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c->classExtra);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c->procedure);
    case GCL_STYLE: return c->style;
    case GCW_ATOM: return c->atom;
    default: return FailWith(ERROR_INVALID_INDEX, ULONG_PTR{0});
    }
}

QV_EXTERN_C DWORD WINAPI GetClassLongW(HWND window, int index)
{
    // Extra bytes are read here as 4-byte values, so with 8 extra bytes index 4 works, while
    // GetClassLongPtrW would refuse it. Negative indexes go through that function and are cut to
    // 32 bits.
    if (index >= 0) {
        WindowClass* c = ClassOfWindow(window);
        if (!c) return 0;
        if (static_cast<size_t>(index) + sizeof(DWORD) > c->extra.size()) {
            return FailWith(ERROR_INVALID_INDEX, DWORD{0});
        }
        DWORD value = 0;
        std::memcpy(&value, c->extra.data() + index, sizeof value);
        return value;
    }
    return static_cast<DWORD>(GetClassLongPtrW(window, index));
}

QV_EXTERN_C ULONG_PTR WINAPI SetClassLongPtrW(HWND window, int index, LONG_PTR value)
{
    WindowClass* c = ClassOfWindow(window);
    if (!c) return 0;
    // Read before the write, because the previous value is the result.
    const ULONG_PTR old = GetClassLongPtrW(window, index);
    if (index >= 0) {
        if (static_cast<size_t>(index) + sizeof(LONG_PTR) > c->extra.size()) {
            return FailWith(ERROR_INVALID_INDEX, ULONG_PTR{0});
        }
        std::memcpy(c->extra.data() + index, &value, sizeof value);
        return old;
    }
    switch (index) {
    case GCLP_HBRBACKGROUND: c->background = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HCURSOR: c->cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c->icon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: c->smallIcon = reinterpret_cast<HICON>(value); break;
    // Changes the class record only; SendToWindow calls the procedure stored in each window, which
    // is not touched here.
    case GCLP_WNDPROC: c->procedure = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: c->style = static_cast<UINT>(value); break;
    // The menu name, module, atom and extra sizes can be read but not set. Changing classExtra,
    // for one, would put it out of step with the size of extra.
    default: return FailWith(ERROR_INVALID_INDEX, ULONG_PTR{0});
    }
    return old;
}
