/*
 * Keeps finished column statistics in a singly linked list and hands them back while the sheet's
 * change count stands still. Storing and finding both need a change count and a key whose code
 * gives the same result on the same data, which a walk over its tokens decides. One count serves
 * the whole list, so entries of different counts never stand side by side. An entry owns its copy
 * of the key and the record's sorted values, which a lookup only lends out.
 */
#include "app/formula/formula_value_cache.h"

#include <cstring>

#include "app/formula/code_walk.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_sheet.h"
#include "support/memory.h"

namespace {

struct CacheEntry {
    uint8_t* Key;
    int32_t KeyCount;
    double KeyNumber;
    VariableStatistics Record;
    CacheEntry* Next;
};

CacheEntry* gHead = nullptr;
// The change count the entries hold for; meaningful once one was stored.
uint64_t gGeneration = 0;
bool gHasGeneration = false;

// Codes whose value can change while the data stay as they are: the
// random functions, the clock, facts of the program and the screen, and
// the list of model parameters.
bool IsVolatileFunction(uint8_t page, uint8_t code)
{
    // The pages number their codes separately: 68 is RNDEXPONENTIAL( on the second and STD( on the
    // first. The codes are those of the table of function names, so a new function whose result
    // can vary on unchanged data needs its code here too.
    if (page == 2) {
        switch (code) {
        case 68: case 71: case 72: case 73: case 74: case 75: case 76: case 77: case 78:
        case 79: case 82: case 85: case 166: case 168: case 187: case 217: case 218: case 223:
            return true;
        default: return false;
        }
    }
    switch (code) {
    case 51: case 56: case 122: case 160: case 183: case 184: return true;
    default: return false;
    }
}

// Finds what makes a key's value depend on more than the sheet's data.
class KeyScan : public CodeVisitor {
public:
    explicit KeyScan(const uint8_t* key) : key_(key) {}
    bool Cacheable() const { return cacheable_; }

    void Visit(const CodeToken& t) override
    {
        switch (t.Role) {
        case TokenRole::Reference: {
            // A relative part names a cell through the evaluating cell.
            if ((key_[t.Operand] & 3) != 3) cacheable_ = false;
            break;
        }
        case TokenRole::OldReference: {
            // In this form the mark is bit 0x80 in the second and the fourth byte of the operand,
            // and both must carry it: 0x81 and 0x80 pass, 0x81 and 0x01 do not.
            const uint8_t high1 = key_[t.Operand + 1];
            const uint8_t high2 = key_[t.Operand + 3];
            if ((high1 & 0x80) == 0 || (high2 & 0x80) == 0) cacheable_ = false;
            break;
        }
        case TokenRole::Name:
        case TokenRole::ModelParameter:
        case TokenRole::UserFunction:
        case TokenRole::ScriptBlock:
        case TokenRole::InfoName: cacheable_ = false; break;
        case TokenRole::Function:
            if ((t.Page == 1 && (t.Code == fc::kRowKeyword || t.Code == fc::kColumnKeyword ||
                                 t.Code == fc::kVariableX)) ||
                (t.Page == 2 && (t.Code == 89 || t.Code == 90)) || IsVolatileFunction(t.Page, t.Code))
                cacheable_ = false;
            break;
        default: break;
        }
    }

private:
    const uint8_t* key_;
    bool cacheable_ = true;
};

void FreeEntry(CacheEntry* entry)
{
    // The key and the sorted values are reached through the entry, so they must go before it.
    DEALLOCATE(reinterpret_cast<void**>(&entry->Key), entry->KeyCount);
    if (entry->Record.SortedValues != nullptr)
        DEALLOCATE(reinterpret_cast<void**>(&entry->Record.SortedValues),
                   static_cast<int32_t>(entry->Record.SortedValuesBytes));
    void* block = entry;
    DEALLOCATE(&block, static_cast<int32_t>(sizeof(CacheEntry)));
}

void DropEntries()
{
    while (gHead != nullptr) {
        CacheEntry* next = gHead->Next;
        FreeEntry(gHead);
        gHead = next;
    }
}

// True when the entries still hold for the sheet's data; drops them when
// not.
bool EntriesHold(uint64_t now)
{
    if (gHasGeneration && gGeneration == now) return true;
    DropEntries();
    return false;
}

} // namespace

bool IsCacheableStatisticsKey(const uint8_t* key, int32_t keyCount)
{
    if (key == nullptr || keyCount <= 0 || keyCount > 65535) return false;
    const auto count = static_cast<uint32_t>(keyCount);
    FormulaCodeReader reader(key, count, count);
    KeyScan scan(key);
    // A walk that reports failure refuses the key, even when no token seen until then spoke
    // against it.
    return WalkArgumentSpan(reader, scan) && scan.Cacheable();
}

bool CacheColumnStatistics(const uint8_t* key, int32_t keyCount, double keyNumber,
                           const VariableStatistics& record)
{
    if (!HasChangeGeneration() || !IsCacheableStatisticsKey(key, keyCount)) return false;
    const uint64_t now = GetFormulaSheetServices().GetChangeGeneration();
    // On a moved count the list is empty by now, so the new count can be taken over for the
    // entries to come.
    if (!EntriesHold(now)) {
        gGeneration = now;
        gHasGeneration = true;
    }
    void* block = nullptr;
    if (ALLOCATE(&block, static_cast<int32_t>(sizeof(CacheEntry))) == nullptr) return false;
    auto* entry = static_cast<CacheEntry*>(block);
    void* copy = nullptr;
    if (ALLOCATE(&copy, keyCount) == nullptr) {
        DEALLOCATE(&block, static_cast<int32_t>(sizeof(CacheEntry)));
        return false;
    }
    std::memcpy(copy, key, static_cast<size_t>(keyCount));
    entry->Key = static_cast<uint8_t*>(copy);
    entry->KeyCount = keyCount;
    entry->KeyNumber = keyNumber;
    // From here the block of sorted values belongs to the entry. Both allocations that can fail
    // lie behind, so a false return leaves the block with the caller.
    entry->Record = record;
    // A key stored twice is not merged; the newer entry stands in front and is the one found.
    entry->Next = gHead;
    gHead = entry;
    return true;
}

bool FindCachedColumnStatistics(const uint8_t* key, int32_t keyCount, double keyNumber,
                                VariableStatistics& record)
{
    if (!HasChangeGeneration() || gHead == nullptr) return false;
    // A moved count empties the list here but is not recorded; the next store does that.
    if (!EntriesHold(GetFormulaSheetServices().GetChangeGeneration())) return false;
    if (!IsCacheableStatisticsKey(key, keyCount)) return false;
    for (const CacheEntry* entry = gHead; entry != nullptr; entry = entry->Next) {
        if (entry->KeyCount != keyCount || !(entry->KeyNumber == keyNumber)) continue;
        if (std::memcmp(entry->Key, key, static_cast<size_t>(keyCount)) != 0) continue;
        record = entry->Record;
        return true;
    }
    return false;
}

void ClearFormulaValueCache() { DropEntries(); }

void InitFormulaValueCache()
{
    // Forgets the list without freeing it, so this has to run before the first store;
    // ClearFormulaValueCache is what gives memory back.
    gHead = nullptr;
    gGeneration = 0;
    gHasGeneration = false;
}
