/*
 * Turns the values of a grouping variable into small codes and later into report positions.
 * ResetCategoryTable empties the table and stores the label, then FindOrAddCategory gives each
 * value the number of its first appearance, which a reader keeps as the group byte. SortCategories
 * reorders the slots and fills CategoryOrder, and the two mapped copies use it to translate the
 * stored bytes. The names and mapped copies are in report order only after that sort.
 */
#include "app/statsupport/category_table.h"

#include <cfloat>
#include <cstdlib>
#include <new>

#include "app/base/module_exit.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"
#include "app/document/variables_list.h"
#include "app/statsupport/work_vectors.h"

uint8_t CategoryOrder[128] = {};

namespace {

// Slot 0 for the label and slots 1..127 for the categories.
constexpr int32_t kSlots = 128;

CategoryEntry* gSlots[kSlots] = {};
int32_t gCount = 0;

WCHAR* CopyText(WideView text)
{
    uint32_t n = text.length();
    // Longer texts are cut to kNameLength; the extra element allocated below holds the closing
    // zero.
    if (n > kNameLength) n = kNameLength;
    auto* copy = static_cast<WCHAR*>(std::malloc((n + 1) * sizeof(WCHAR)));
    if (copy == nullptr) return nullptr;
    for (uint32_t i = 0; i < n; ++i) copy[i] = text.at(i);
    copy[n] = 0;
    return copy;
}

void Release(CategoryEntry*& entry)
{
    if (entry == nullptr) return;
    std::free(entry->Text);
    delete entry;
    entry = nullptr;
}

// Gives a complete entry or none: if the text cannot be copied, the entry is deleted again.
CategoryEntry* NewEntry(double number, WideView text, bool withText, int32_t firstAppearance)
{
    auto* entry = new (std::nothrow) CategoryEntry{number, nullptr, firstAppearance};
    if (entry == nullptr) return nullptr;
    if (withText) {
        entry->Text = CopyText(text);
        if (entry->Text == nullptr) {
            delete entry;
            return nullptr;
        }
    }
    return entry;
}

WideView TextOf(const CategoryEntry* entry)
{
    return entry->Text != nullptr ? WideView(entry->Text, StringLength(WideView(entry->Text, kNameCapacity)) + 1)
                                  : WideView();
}

// Numbers before texts; numbers ascending; texts in the user's order,
// ignoring case (days and months by the calendar).
bool CategoryLess(void*, uint32_t i, uint32_t j)
{
    const CategoryEntry* a = gSlots[i];
    const CategoryEntry* b = gSlots[j];
    const bool aText = a->Text != nullptr;
    const bool bText = b->Text != nullptr;
    if (aText != bText) return !aText;
    if (!aText) return !(b->Number <= a->Number);
    return CompareStringsNoCase(TextOf(a), TextOf(b)) == kCompareLess;
}

// Only the pointers change places, so an entry carries its first-appearance number to its new
// slot.
void CategorySwap(void*, uint32_t i, uint32_t j)
{
    CategoryEntry* t = gSlots[i];
    gSlots[i] = gSlots[j];
    gSlots[j] = t;
}

void ReleaseAll()
{
    // Goes through every slot rather than up to gCount, because DropCategoryCount leaves entries
    // behind a count of 0.
    for (CategoryEntry*& entry : gSlots) Release(entry);
    gCount = 0;
}

} // namespace

void ResetCategoryTable(WideView grouping)
{
    ReleaseAll();
    bool blank = true;
    for (uint32_t i = 0, n = grouping.length(); i < n && blank; ++i) blank = grouping.at(i) == u' ';
    // An empty or all-space grouping leaves slot 0 empty, and CopyCategoryNames then gives an
    // empty label.
    if (blank) return;
    AddVariableOrFilter(kVariablesList, grouping);
    NameString label;
    GetVariableOrFilterLabel(kVariablesList, true, grouping, label);
    if (label.length() == 0) CopyString(label, grouping);
    // Failing to get memory here costs only the label; the categories work without it.
    if (label.length() != 0) gSlots[0] = NewEntry(DBL_MAX, label, true, 0);
}

uint8_t FindOrAddCategory(bool isNumber, WideSpan text, double number)
{
    if (!isNumber) TrimSpaces(text);
    const double key = isNumber ? number : DBL_MAX;
    for (int32_t k = 1; k <= kMaxCategories; ++k) {
        const CategoryEntry* entry = gSlots[k];
        // Entries fill the slots from 1 without gaps and sorting keeps them there, so the first
        // empty slot ends the search and is where the new entry goes.
        if (entry == nullptr) {
            CategoryEntry* made = NewEntry(key, WideView(text), !isNumber, gCount + 1);
            // Without room for the entry the groups cannot be kept, as
            // with a full table.
            if (made == nullptr) return kCategoryTableFull;
            gSlots[k] = made;
            ++gCount;
            return static_cast<uint8_t>(made->FirstAppearance);
        }
        if (isNumber) {
            if (entry->Number == number) return static_cast<uint8_t>(entry->FirstAppearance);
        } else if (entry->Text != nullptr && StringsEqualNoCase(WideView(text), TextOf(entry))) {
            return static_cast<uint8_t>(entry->FirstAppearance);
        }
    }
    // 255 lies outside the codes 1..127. A caller must test for it before storing it as a group
    // byte, since the mapped copies would mask it to 127.
    return kCategoryTableFull;
}

bool SortCategories()
{
    if (gCount == 0) return true;
    // When the sort is stopped, CategoryOrder is not updated although slots may already have
    // changed places.
    if (gCount > 1 && !HeapSortIndexed(static_cast<uint32_t>(gCount), CategoryLess, CategorySwap, nullptr)) {
        return false;
    }
    for (int32_t k = 1; k <= gCount; ++k) {
        const int32_t f = gSlots[k]->FirstAppearance;
        // For 10, "b", 2, "A" in order of appearance the sorted slots are 2, 10, A, b, so entries
        // 1..4 become 2, 4, 1, 3.
        if (f >= 1 && f < kSlots) CategoryOrder[f] = static_cast<uint8_t>(k);
    }
    return true;
}

int32_t CountCategories() { return gCount; }

// ResetCategoryTable must run before more values are added: the slots are still filled, and new
// entries would be numbered from 1 again.
void DropCategoryCount() { gCount = 0; }

void CopyCategoryNames(NameString* names, int32_t capacity)
{
    if (gCount < 1 || names == nullptr) return;
    // The label takes element 0, so three categories need a capacity of 4.
    for (int32_t k = 0; k <= gCount && k < capacity; ++k) {
        const CategoryEntry* entry = gSlots[k];
        if (entry == nullptr) {
            CopyString(names[k], u"");
        } else if (entry->Text != nullptr) {
            CopyString(names[k], TextOf(entry));
        } else {
            FormatReal(2, entry->Number, 6, names[k]);
            TrimTrailingZeros(names[k]);
        }
    }
}

// A group byte is 1..127 after a read; a procedure that kept codes of its
// own there still reads within CategoryOrder.
void CopyGroupBytesMapped(int32_t n, uint8_t* destination, int32_t capacity)
{
    if (destination == nullptr) return;
    // Element 0 is left alone, so a capacity of 10 allows values 1..9. The mask keeps the index
    // within 0..127; a byte of 130 reads entry 2.
    for (int32_t k = 1; k <= n && k < capacity; ++k) destination[k] = CategoryOrder[WorkGroupBytes[k] & 0x7F];
}

void CopyGroupIndexesMapped(int32_t n, int32_t* destination, int32_t capacity)
{
    if (destination == nullptr) return;
    for (int32_t k = 1; k <= n && k < capacity; ++k) destination[k] = CategoryOrder[WorkGroupBytes[k] & 0x7F];
}

void ClearCategoryTable()
{
    // Entries still held here would leak, which is why InitCategoryTableModule releases them
    // first.
    for (CategoryEntry*& entry : gSlots) entry = nullptr;
    gCount = 0;
}

void InitCategoryTableModule()
{
    // A second start in one process (the tests) gives back what the first
    // one left.
    ReleaseAll();
    ClearCategoryTable();
    RegisterModuleExit(ReleaseAll);
}

// The table keeps ownership; the pointer is good only until the entry is released by the next
// reset or at exit.
const CategoryEntry* CategorySlot(int32_t k) { return k >= 0 && k < kSlots ? gSlots[k] : nullptr; }
