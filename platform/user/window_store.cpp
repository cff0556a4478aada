// The handle table, record lifetimes and the one road into window
// procedures.
#include "platform/user/window_store.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include "platform/core/last_error.h"
#include "platform/user/mdi.h"

namespace qvplatform {

namespace {

struct Slot {
    Window* window = nullptr;
    uint16_t generation = 1;
};

// Slot 0 is never used, so that no handle has a zero low part.
std::vector<Slot>& Slots()
{
    static std::vector<Slot>* slots = new std::vector<Slot>(1);
    return *slots;
}
std::vector<uint32_t>& FreeSlots()
{
    static std::vector<uint32_t>* free = new std::vector<uint32_t>;
    return *free;
}

// Records retired while a call still held them; freed when the last lock
// goes.
std::vector<Window*> g_creationOrder;
uint64_t g_retiredWindows = 0;

// Each nested procedure call takes stack; a procedure that sends to itself
// without end is stopped here, far below the size of the thread's stack.
constexpr int kMaxProcedureDepth = 1500;
int g_procedureDepth = 0;

// Every handle is decoded against the process id, on every call that takes
// a window: the id is asked of the system once (getpid is a system call)
// and again in a child after fork, whose handles carry its own id.
std::atomic<uint64_t> g_ownPid{0};
void ForgetOwnPid() { g_ownPid.store(0, std::memory_order_relaxed); }
uint64_t OwnPid()
{
    uint64_t pid = g_ownPid.load(std::memory_order_relaxed);
    if (pid == 0) {
        static const bool hooked = pthread_atfork(nullptr, nullptr, ForgetOwnPid) == 0;
        (void)hooked;
        pid = static_cast<uint64_t>(getpid());
        g_ownPid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

HWND MakeHandle(uint32_t index, uint16_t generation)
{
    const uint64_t value = (OwnPid() << 32) | (static_cast<uint64_t>(index) << 16) | generation;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

bool Decode(HWND handle, uint32_t& index, uint16_t& generation)
{
    const uint64_t value = reinterpret_cast<uintptr_t>(handle);
    if ((value >> 32) != OwnPid()) return false;
    index = static_cast<uint32_t>((value >> 16) & 0xFFFF);
    generation = static_cast<uint16_t>(value & 0xFFFF);
    return true;
}

void FreeRecord(Window* window)
{
    for (size_t i = 0; i < g_creationOrder.size(); ++i) {
        if (g_creationOrder[i] == window) {
            g_creationOrder.erase(g_creationOrder.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    delete window;
}

} // namespace

Window* Desktop()
{
    static Window* desktop = [] {
        Window* w = NewWindowRecord();
        w->style = WS_VISIBLE | WS_CLIPCHILDREN | WS_POPUP;
        w->created = true;
        return w;
    }();
    return desktop;
}

Window* PeekWindowRecord(HWND handle)
{
    uint32_t index = 0;
    uint16_t generation = 0;
    if (!handle || !Decode(handle, index, generation)) return nullptr;
    std::vector<Slot>& slots = Slots();
    if (index == 0 || index >= slots.size()) return nullptr;
    const Slot& slot = slots[index];
    if (slot.generation != generation || !slot.window || slot.window->dead) return nullptr;
    return slot.window;
}

Window* FindWindowRecord(HWND handle)
{
    Window* window = PeekWindowRecord(handle);
    if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

bool IsForeignHandle(HWND handle)
{
    const uint64_t pid = reinterpret_cast<uintptr_t>(handle) >> 32;
    return pid != 0 && pid != OwnPid() && pid <= 0xFFFFFFFFULL;
}

DWORD ProcessIdOfHandle(HWND handle)
{
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(handle) >> 32);
}

Window* NewWindowRecord()
{
    std::vector<Slot>& slots = Slots();
    uint32_t index;
    if (!FreeSlots().empty()) {
        index = FreeSlots().back();
        FreeSlots().pop_back();
    } else {
        if (slots.size() > 0xFFFF) return nullptr;
        index = static_cast<uint32_t>(slots.size());
        slots.push_back(Slot{});
    }
    Window* window = new Window;
    slots[index].window = window;
    window->handle = MakeHandle(index, slots[index].generation);
    window->thread = GetCurrentThreadId();
    g_creationOrder.push_back(window);
    return window;
}

void RetireWindowRecord(Window* window)
{
    uint32_t index = 0;
    uint16_t generation = 0;
    if (Decode(window->handle, index, generation) && index < Slots().size() &&
        Slots()[index].window == window) {
        Slot& slot = Slots()[index];
        slot.window = nullptr;
        // Generation 0 is skipped so that no handle has a zero low word.
        slot.generation = static_cast<uint16_t>(slot.generation == 0xFFFF ? 1 : slot.generation + 1);
        FreeSlots().push_back(index);
    }
    window->dead = true;
    ++g_retiredWindows;
    if (window->locks == 0) FreeRecord(window);
}

uint64_t RetiredWindowCount() { return g_retiredWindows; }

WindowLock::WindowLock(Window* window) : window_(window)
{
    if (window_) ++window_->locks;
}

WindowLock::~WindowLock()
{
    if (window_ && --window_->locks == 0 && window_->dead) FreeRecord(window_);
}

LRESULT CallProcedure(WNDPROC procedure, Window* window, UINT message, WPARAM wParam,
                      LPARAM lParam)
{
    if (!procedure || !window) return 0;
    if (g_procedureDepth >= kMaxProcedureDepth) {
        SetLastError(ERROR_STACK_OVERFLOW);
        return 0;
    }
    WindowLock lock(window);
    ++g_procedureDepth;
    const LRESULT result = procedure(window->handle, message, wParam, lParam);
    --g_procedureDepth;
    return result;
}

LRESULT SendToWindow(Window* window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!window || window->dead) return 0;
    WindowLock lock(window);
    const LRESULT result = CallProcedure(window->procedure, window, message, wParam, lParam);
    // A window destroyed by its own handler answers nothing: the caller must
    // not read meaning into a result computed by a window that is gone.
    return window->dead ? 0 : result;
}

std::vector<Window*> AllWindows()
{
    std::vector<Window*> out;
    for (Window* w : g_creationOrder) {
        if (!w->dead && w != Desktop()) out.push_back(w);
    }
    return out;
}

std::vector<HWND> TopLevelHandles()
{
    std::vector<HWND> out;
    for (Window* w : Desktop()->children) {
        if (!w->dead) out.push_back(w->handle);
    }
    return out;
}

void CollectDescendants(Window* window, std::vector<HWND>& out)
{
    for (Window* child : window->children) {
        if (child->dead) continue;
        out.push_back(child->handle);
        CollectDescendants(child, out);
    }
}

bool IsDescendant(const Window* ancestor, const Window* window)
{
    for (const Window* w = window ? window->parent : nullptr; w; w = w->parent) {
        if (w == ancestor) return true;
    }
    return false;
}

} // namespace qvplatform
