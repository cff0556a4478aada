// The heap sort of item numbers (Williams 1964, Floyd 1964), with the
// sort-down phase that moves the new root to a leaf without comparing it
// and then lets it rise: fewer comparisons than sifting it down with two
// per level.
#include "app/base/sorting.h"

#include <cstdlib>

#include "app/base/long_operation.h"
#include "app/base/module_exit.h"
#include "lang/base_ids.h"
#include "platform/user.h"

// Two services share this module. The array sorts hand HeapSortIndexed callbacks that turn its
// item numbers into array elements, and pass on its false when the user cancels. The cursor part
// keeps the kind shown last and a slot for each program cursor, filled on first use from
// SharedResourceLibrary. InitSortModule must run before the cursor calls, since it empties the
// slots and registers the exit routine that destroys their cursors.
HMODULE SharedResourceLibrary = nullptr;

namespace {

CursorKind g_currentKind = 0;
HCURSOR g_programCursors[3] = {};
constexpr WORD kProgramCursorIds[3] = {IDCUR_CROSSHAIR_INSERT, IDCUR_CROSS_CELLS,
                                       IDCUR_ARROW_PLUS}; // kinds 19, 20, 21

void ExitSortModule()
{
    for (HCURSOR& cursor : g_programCursors) {
        if (cursor) DestroyCursor(cursor);
        cursor = nullptr;
    }
}

} // namespace

bool HeapSortIndexed(uint32_t n, SortItemLess less, SortItemSwap swap, void* context)
{
    return HeapSortIndexedWith(
        n, [less, context](uint32_t i, uint32_t j) { return less(context, i, j); },
        [swap, context](uint32_t i, uint32_t j) { swap(context, i, j); });
}

bool SortIntegers(int32_t* array, uint32_t n)
{
    if (n < 2) return true;
    // Item numbers serve as indexes unchanged, so the array needs room for n + 1 elements: with n
    // = 3 the sort touches array[1] to array[3].
    return HeapSortIndexed(
        n, [](void* a, uint32_t i, uint32_t j) {
            const int32_t* v = static_cast<int32_t*>(a);
            return v[i] < v[j];
        },
        [](void* a, uint32_t i, uint32_t j) {
            int32_t* v = static_cast<int32_t*>(a);
            const int32_t t = v[i];
            v[i] = v[j];
            v[j] = t;
        },
        array);
}

bool SortReals(double* array, uint32_t n)
{
    if (n < 2) return true;
    return HeapSortIndexed(
        n, [](void* a, uint32_t i, uint32_t j) {
            const double* v = static_cast<double*>(a);
            // Item i is element i - 1, hence the shift. For ordinary numbers this is v[i - 1] <
            // v[j - 1]: 2.0 against 5.0 gives !(5.0 <= 2.0), true.
            return !(v[j - 1] <= v[i - 1]);
        },
        [](void* a, uint32_t i, uint32_t j) {
            double* v = static_cast<double*>(a);
            const double t = v[i - 1];
            v[i - 1] = v[j - 1];
            v[j - 1] = t;
        },
        array);
}

HCURSOR LoadCursorByKind(CursorKind kind)
{
    // INT32_MIN has no positive counterpart and std::abs of it is undefined, so it becomes
    // INT32_MAX, which shows the arrow.
    const int32_t k = kind == INT32_MIN ? INT32_MAX : std::abs(kind);
    LPCWSTR system = IDC_ARROW;
    switch (k) {
    case 1: case 2: system = IDC_WAIT; break;
    case 8: system = IDC_SIZEALL; break;
    case 9: system = IDC_APPSTARTING; break;
    case 10: system = IDC_SIZENESW; break;
    case 11: system = IDC_SIZENWSE; break;
    case 12: system = IDC_SIZEWE; break;
    case 19: case 20: case 21: {
        HCURSOR& cached = g_programCursors[k - 19];
        // Kind 20 uses slot 1. Until the library is set the slot stays null, and a later request
        // tries again.
        if (!cached && SharedResourceLibrary) {
            cached = LoadCursorW(SharedResourceLibrary, MAKEINTRESOURCEW(kProgramCursorIds[k - 19]));
        }
        return cached;
    }
    default: break;
    }
    return LoadCursorW(nullptr, system);
}

CursorKind SetCursorKind(CursorKind kind)
{
    const CursorKind previous = g_currentKind;
    // The absolute value is recorded, so -2 is kept as 2, and a returned kind can be passed back
    // to restore the cursor.
    g_currentKind = kind == INT32_MIN ? INT32_MAX : std::abs(kind);
    SetCursor(LoadCursorByKind(g_currentKind));
    return previous;
}

CursorKind CurrentCursorKind() { return g_currentKind; }

void InitSortModule()
{
    RegisterModuleExit(ExitSortModule);
    for (HCURSOR& cursor : g_programCursors) cursor = nullptr;
    g_currentKind = 0;
}
