// The per-window state of a control class: one record per window handle,
// made on first use and forgotten when the control handles WM_NCDESTROY.
//
// One lifetime rule for every control of the layer: the table is made once
// and never destroyed. Windows outlive static destruction (a window still open
// when the process exits is destroyed by the layer's exit handlers, and its
// procedure reaches its state then), so a table destroyed at exit would be
// read after its end. The records themselves are released by Forget.
//
// Records are held by shared pointers: a procedure that sends a notification
// holds its record (Hold) across the call, so a control destroyed by its owner
// inside that notification leaves the caller a record that is still valid, and
// Alive tells the caller to stop touching the control.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "platform/types.h"

namespace qvplatform {

template <typename State>
class ControlState {
public:
    // The record of a window, made empty when it has none yet.
    State& Of(HWND window)
    {
        std::shared_ptr<State>& slot = Table()[window];
        if (!slot) slot = std::make_shared<State>();
        return *slot;
    }

    // The record of a window, or null when it has none.
    State* Find(HWND window)
    {
        auto found = Table().find(window);
        return found == Table().end() ? nullptr : found->second.get();
    }

    // A reference that keeps the record alive past Forget.
    std::shared_ptr<State> Hold(HWND window)
    {
        auto found = Table().find(window);
        return found == Table().end() ? nullptr : found->second;
    }

    // Puts a record made elsewhere in place of the window's record.
    void Adopt(HWND window, std::shared_ptr<State> state) { Table()[window] = std::move(state); }

    // Whether the window still has its record (false once it was destroyed).
    bool Alive(HWND window) { return Table().count(window) != 0; }

    void Forget(HWND window) { Table().erase(window); }

    std::size_t Count() { return Table().size(); }

    // Drops the records of windows for which isGone answers true.
    template <typename Predicate>
    void ForgetIf(Predicate isGone)
    {
        auto& table = Table();
        for (auto it = table.begin(); it != table.end();) {
            if (isGone(it->first)) it = table.erase(it);
            else ++it;
        }
    }

private:
    using Records = std::unordered_map<HWND, std::shared_ptr<State>>;

    Records& Table()
    {
        if (!table_) table_ = new Records;  // never deleted: see the lifetime rule above
        return *table_;
    }

    Records* table_ = nullptr;
};

}  // namespace qvplatform
