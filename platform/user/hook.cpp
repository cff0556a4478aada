// Hooks of the thread: the CBT hook (creation, destruction, activation,
// focus, minimise and maximise) and the message filter of modal loops.
#include "platform/user/hook.h"

#include <vector>

#include "platform/core/last_error.h"

using qvplatform::FailWith;

namespace {

struct Hook {
    int type;
    HOOKPROC procedure;
    HHOOK handle;
    bool removed;
};

// Newest first. A hook removed while a chain runs stays in the list, marked,
// until no chain runs, so that CallNextHookEx always finds its place.
std::vector<Hook*> g_hooks;
int g_running = 0;
// The hooks being called now, innermost last: CallNextHookEx continues the
// chain after the innermost one, whatever handle its caller passes.
std::vector<Hook*> g_calling;
uintptr_t g_nextHandle = 0x1000;

bool Supported(int type) { return type == WH_MSGFILTER || type == WH_CBT; }

void Sweep()
{
    if (g_running) return;
    for (size_t i = 0; i < g_hooks.size();) {
        if (g_hooks[i]->removed) {
            delete g_hooks[i];
            g_hooks.erase(g_hooks.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

LRESULT CallFrom(size_t start, int type, int code, WPARAM wParam, LPARAM lParam)
{
    for (size_t i = start; i < g_hooks.size(); ++i) {
        Hook* h = g_hooks[i];
        if (h->type != type || h->removed) continue;
        ++g_running;
        g_calling.push_back(h);
        const LRESULT result = h->procedure(code, wParam, lParam);
        g_calling.pop_back();
        --g_running;
        Sweep();
        return result;
    }
    return 0;
}

} // namespace

namespace qvplatform {

bool HasHooks(int type)
{
    for (const Hook* h : g_hooks) {
        if (h->type == type && !h->removed) return true;
    }
    return false;
}

LRESULT CallHooks(int type, int code, WPARAM wParam, LPARAM lParam)
{
    return CallFrom(0, type, code, wParam, lParam);
}

} // namespace qvplatform

QV_EXTERN_C HHOOK WINAPI SetWindowsHookExW(int type, HOOKPROC procedure, HINSTANCE module,
                                           DWORD threadId)
{
    if (type < WH_MSGFILTER || type > WH_MOUSE_LL) return FailWith(ERROR_INVALID_HOOK_FILTER, HHOOK{nullptr});
    if (!procedure) return FailWith(ERROR_INVALID_PARAMETER, HHOOK{nullptr});
    if (threadId == 0 && !module) return FailWith(ERROR_HOOK_NEEDS_HMOD, HHOOK{nullptr});
    if (threadId != 0 && threadId != GetCurrentThreadId()) {
        return FailWith(ERROR_INVALID_THREAD_ID, HHOOK{nullptr});
    }
    // The layer calls only the hooks its callers use; any other kind would
    // never be called, so it is refused rather than accepted silently.
    if (!Supported(type)) return FailWith(ERROR_NOT_SUPPORTED, HHOOK{nullptr});
    auto* hook = new Hook{type, procedure, reinterpret_cast<HHOOK>(g_nextHandle++), false};
    g_hooks.insert(g_hooks.begin(), hook);
    return hook->handle;
}

QV_EXTERN_C BOOL WINAPI UnhookWindowsHookEx(HHOOK handle)
{
    for (Hook* h : g_hooks) {
        if (h->handle == handle && !h->removed) {
            h->removed = true;
            Sweep();
            return TRUE;
        }
    }
    return FailWith(ERROR_INVALID_HOOK_HANDLE, FALSE);
}

QV_EXTERN_C LRESULT WINAPI CallNextHookEx(HHOOK handle, int code, WPARAM wParam, LPARAM lParam)
{
    const Hook* current = g_calling.empty() ? nullptr : g_calling.back();
    for (size_t i = 0; i < g_hooks.size(); ++i) {
        if (current ? g_hooks[i] == current : g_hooks[i]->handle == handle) {
            return CallFrom(i + 1, g_hooks[i]->type, code, wParam, lParam);
        }
    }
    return 0;
}

QV_EXTERN_C BOOL WINAPI CallMsgFilterW(LPMSG msg, int code)
{
    if (!msg) return FALSE;
    return qvplatform::CallHooks(WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg)) != 0;
}
