#include "app/framework/saved_analyses.h"

#include "app/base/messages.h"
#include "app/base/pending.h"
#include "app/base/run_length.h"
#include "app/base/service_record.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/document/modified_flags.h"
#include "app/document/recent_commands.h"
#include "app/framework/analysis_types.h"
#include "lang/framework_ids.h"
#include "platform/user.h"
#include "support/memory.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

namespace {

constexpr CursorKind kArrowCursor = 0;
constexpr CursorKind kHourglassCursor = 1;
// A procedure's own blob is never larger than the stream reads one.
constexpr uint32_t kMaxOtherBlob = 0x7FFFFFF0u;
// "Name (n)": numbers above this are no numbers, so n + 1 always fits.
constexpr uint32_t kMaxNameNumber = 2147483646u;

NavigatorTreeLink g_link = {};
constinit ServiceRecord<SavedAnalysisGraphObjects> g_graphObjectsRecord{};
constinit const SavedAnalysisGraphObjects& g_graphObjects = g_graphObjectsRecord.Get();

// The index of names, below.
void CountName(const SavedAnalysisNode* node, bool add);
void LoaderListed(const SavedAnalysisNode* node);
void ForgetNameIndex();

// Names are written through their 255 characters only, so the last unit
// of the array stays the terminator.
WideSpan NameSpan(SavedAnalysis& item)
{
    item.name[kSavedAnalysisNameLength] = 0;
    return WideSpan(item.name, kSavedAnalysisNameLength);
}

HWND TreeWindow()
{
    return g_link.NavigatorTreeWindow ? g_link.NavigatorTreeWindow() : nullptr;
}

void ShowAndSelect(HTREEITEM item)
{
    HWND tree = TreeWindow();
    if (!tree || !item) return;
    SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

void DeleteTreeItem(HTREEITEM item)
{
    HWND tree = TreeWindow();
    if (tree && item) SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
}

void SetStatus(uint32_t id)
{
    if (g_link.SetStatusText) g_link.SetStatusText(id);
}

// The unpacked size a blob of the kind has: exact for tests and graphs,
// the given one for a procedure's own blob, 0 for a kind we do not know.
uint32_t BlobSizeOfKind(uint16_t kind, uint32_t ownSize)
{
    switch (kind) {
    case 0: return kTestBlobSize;
    case 1: return kGraphBlobSize;
    case 2: return kTwoGraphBlobSize;
    case kSavedAnalysisOtherKind: return ownSize <= kMaxOtherBlob ? ownSize : 0;
    default: return 0;
    }
}

// The unpacked size an item's blob has: a test's or graph's kind says which
// part its window holds, and a procedure whose run makes a report and graph
// windows keeps one block of the larger size in each of its items (a
// report of kind 0 with two graph records after its parameters). So a blob
// of a known size not below the kind's is taken whole; any other the kind
// decides.
uint32_t BlobSizeOfItem(uint16_t kind, uint32_t size)
{
    const uint32_t ofKind = BlobSizeOfKind(kind, size);
    if (kind > 2 || ofKind == 0) return ofKind;
    const bool known = size == kTestBlobSize || size == kGraphBlobSize || size == kTwoGraphBlobSize;
    return known && size >= ofKind ? size : ofKind;
}

SavedAnalysisNode* TypeNodeOf(uint32_t typeId)
{
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        if (node->folder == typeId) return node;
    return nullptr;
}

bool SomethingListedUnder(uint32_t typeId)
{
    for (const SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        if (node->item && node->item->typeId == typeId) return true;
    return false;
}

void ForgetRows()
{
    for (uint32_t row = 1; row <= kAnalysisTypeCount; ++row) {
        AnalysisTypeTable[row].typeNode = nullptr;
        AnalysisTypeTable[row].treeItem = nullptr;
    }
}

// Takes the node out of the list and frees it with its item; the item's
// type id. The tree item is the caller's.
uint32_t UnlinkNode(SavedAnalysisNode* target)
{
    for (SavedAnalysisNode** link = &SavedAnalysisList; *link; link = &(*link)->next) {
        if (*link != target) continue;
        *link = target->next;
        // The graph objects filed under a saved analysis go with it, of
        // every item kind.
        if (target->folder == 0 && target->item && g_graphObjects.DeleteGraphObjectsOfAnalysis)
            g_graphObjects.DeleteGraphObjectsOfAnalysis(target->item->id, kEverySavedAnalysisKind);
        if (target->folder != 0) {
            uint32_t row = 0;
            if (FindAnalysisType(target->folder, row) && AnalysisTypeTable[row].typeNode == target)
                AnalysisTypeTable[row].typeNode = nullptr;
        }
        UnindexSavedAnalysisNode(target);
        CountName(target, false);
        const uint32_t typeId = target->item ? target->item->typeId : 0;
        FreeSavedAnalysis(target->item);
        Deallocate(target);
        return typeId;
    }
    return 0;
}

void Listed(SavedAnalysisNode* node, bool keepName)
{
    if (!node || !node->item) return;
    LoaderListed(node);
    EnsureTypeNode(node->item->typeId);
    if (TreeWindow() && g_link.InsertSavedAnalysisTreeItem) {
        g_link.InsertSavedAnalysisTreeItem(node);
        if (!keepName) ShowAndSelect(node->navigatorEntry);
    }
}

// Allocates and copies bytes; null when there is nothing or no memory.
uint8_t* CopyBytes(const uint8_t* source, uint32_t size)
{
    if (!source || size == 0 || size > 0x7FFFFFFFu) return nullptr;
    uint8_t* copy = nullptr;
    if (!Allocate(copy, static_cast<int32_t>(size))) return nullptr;
    std::memcpy(copy, source, size);
    return copy;
}

// The listed item takes a packed copy of the source's blob and its kind.
bool ReplaceListedBlob(SavedAnalysis& listed, const SavedAnalysis& source, uint32_t size)
{
    uint8_t* blob = CopyBytes(source.blob, size);
    if (!blob) return false;
    Deallocate(listed.blob);
    listed.blob = blob;
    listed.blobSize = size;
    listed.packed = source.packed;
    listed.kind = source.kind;
    return true;
}

// Step 4 of the add: the listed blob, unpacked, takes the window's bytes.
void UpdateListedBlob(SavedAnalysis& listed, const SavedAnalysis& item)
{
    const uint32_t needed = BlobSizeOfItem(item.kind, item.blobSize);
    if (needed == 0) return;
    if (item.packed || item.blobSize < needed) {
        // Not the unpacked form a window holds: take it as it stands.
        ReplaceListedBlob(listed, item, item.blobSize);
        return;
    }
    if (item.kind == kSavedAnalysisOtherKind || listed.blobSize != needed) {
        // A listed item of another kind or size under the same id (a
        // document made elsewhere can hold one) cannot take the window's
        // bytes in place without being overrun.
        ReplaceListedBlob(listed, item, needed);
        return;
    }
    std::memcpy(listed.blob, item.blob, kParameterAreaSize);
    if (item.kind == 1)
        std::memcpy(listed.blob + kParameterAreaSize, item.blob + kParameterAreaSize,
                    kGraphRecordSize);
    else if (item.kind == 2)
        std::memcpy(listed.blob + kGraphBlobSize, item.blob + kGraphBlobSize, kGraphRecordSize);
}

// Equal ignoring case. Plain ASCII texts, nearly every name, are folded
// here: the locale's collation is the slow part of numbering a name among
// thousands. Any other unit leaves the decision to the collation.
bool NamesEqualNoCase(const WCHAR* first, const WCHAR* second, uint32_t n)
{
    bool ascii = true;
    for (uint32_t i = 0; i < n && ascii; ++i) {
        WCHAR a = first[i];
        WCHAR b = second[i];
        if (a >= 0x80 || b >= 0x80) {
            ascii = false;
            break;
        }
        if (a >= u'A' && a <= u'Z') a = static_cast<WCHAR>(a + 32);
        if (b >= u'A' && b <= u'Z') b = static_cast<WCHAR>(b + 32);
        if (a != b) return false;
    }
    return ascii || StringsEqualNoCase(WideView(first, n), WideView(second, n));
}

bool ParseNameNumber(WideView digits, uint32_t length, uint32_t& number)
{
    if (length == 0 || length > 10) return false;
    uint64_t value = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const WCHAR c = digits.at(i);
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + static_cast<uint32_t>(c - u'0');
    }
    if (value > kMaxNameNumber) return false;
    number = static_cast<uint32_t>(value);
    return true;
}

// The names of the listed saved analyses, for numbering without a walk.
// Each name counts under its type as itself (the name taken) and, when it
// reads "base (n)", as number n of its base. Keys are the type and the
// name folded to lower case; a name with a unit beyond ASCII is only
// counted per type, and numbering under such a type (or of such a name)
// walks the list, since the collation decides those. Names change through
// the add, the duplicate and the rename here; the list's freeing and the
// loader's links are seen through the hooks, and a change the hooks missed
// (made while they were out) by the list's change count.
struct NameEntry
{
    uint32_t taken = 0;
    // Number n -> how many names of the base carry it.
    std::map<uint32_t, uint32_t> numbers;
};
std::unordered_map<std::u16string, NameEntry> g_names;
std::unordered_map<uint32_t, uint32_t> g_otherNames;
uint32_t g_namesSeenChanges = 0;

// The type and the name folded; false for a unit beyond ASCII.
bool NameKey(uint32_t typeId, const WCHAR* name, uint32_t n, std::u16string& key)
{
    key.assign(2, u'\0');
    key[0] = static_cast<char16_t>(typeId & 0xFFFFu);
    key[1] = static_cast<char16_t>(typeId >> 16);
    for (uint32_t i = 0; i < n; ++i) {
        WCHAR c = name[i];
        if (c >= 0x80) return false;
        if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c + 32);
        key.push_back(c);
    }
    return true;
}

// Whether the name reads "base (n)" with n a number, and the length of
// its base (which may be empty).
bool NumberedBase(const WCHAR* name, uint32_t length, uint32_t& base, uint32_t& number)
{
    if (length < 4 || name[length - 1] != u')') return false;
    uint32_t open = length - 1;
    while (open > 0 && name[open - 1] >= u'0' && name[open - 1] <= u'9')
        --open;
    // open is the first digit; "(" and " " stand before it.
    if (open < 2 || name[open - 1] != u'(' || name[open - 2] != u' ') return false;
    const uint32_t digits = length - 1 - open;
    if (!ParseNameNumber(WideView(name + open, digits), digits, number)) return false;
    base = open - 2;
    return true;
}

void CountName(const SavedAnalysisNode* node, bool add)
{
    if (!node || node->folder != 0 || !node->item) return;
    const SavedAnalysis& item = *node->item;
    const WCHAR* name = item.name;
    const uint32_t length = WideView(name).length();
    std::u16string key;
    if (!NameKey(item.typeId, name, length, key)) {
        uint32_t& others = g_otherNames[item.typeId];
        others = add ? others + 1 : others > 0 ? others - 1 : 0;
        return;
    }
    uint32_t number = 0;
    uint32_t base = 0;
    const bool numbered = NumberedBase(name, length, base, number);
    if (add) {
        ++g_names[key].taken;
        if (numbered) ++g_names[key.substr(0, 2 + base)].numbers[number];
        return;
    }
    if (const auto found = g_names.find(key); found != g_names.end() && found->second.taken > 0)
        --found->second.taken;
    if (!numbered) return;
    if (const auto found = g_names.find(key.substr(0, 2 + base)); found != g_names.end()) {
        std::map<uint32_t, uint32_t>& numbers = found->second.numbers;
        if (const auto at = numbers.find(number); at != numbers.end() && --at->second == 0)
            numbers.erase(at);
    }
}

void RebuildNameIndex()
{
    g_names.clear();
    g_otherNames.clear();
    for (const SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        CountName(node, true);
    g_namesSeenChanges = SavedAnalysisListChanges();
}

// The list was freed with the hooks in place.
void ForgetNameIndex()
{
    g_names.clear();
    g_otherNames.clear();
    g_namesSeenChanges = SavedAnalysisListChanges();
}

// The loader linked the node in with the hooks in place: when it is the
// only change since the index was last in step, it is counted; otherwise
// the next numbering rebuilds the index.
void LoaderListed(const SavedAnalysisNode* node)
{
    if (g_namesSeenChanges + 1 != SavedAnalysisListChanges()) return;
    CountName(node, true);
    g_namesSeenChanges = SavedAnalysisListChanges();
}

// The highest number of "name (n)" under the type, 0 when only the name
// itself is taken, -1 when neither; false when the index cannot tell.
bool IndexedNameNumber(const WCHAR* name, uint32_t n, uint32_t typeId, int64_t& k)
{
    if (g_namesSeenChanges != SavedAnalysisListChanges()) RebuildNameIndex();
    if (const auto others = g_otherNames.find(typeId);
        others != g_otherNames.end() && others->second > 0)
        return false;
    std::u16string key;
    if (!NameKey(typeId, name, n, key)) return false;
    k = -1;
    const auto found = g_names.find(key);
    if (found == g_names.end()) return true;
    if (found->second.taken > 0) k = 0;
    if (!found->second.numbers.empty())
        k = std::max<int64_t>(k, found->second.numbers.rbegin()->first);
    return true;
}

// The same number found by a walk of the list, for names the index
// leaves to the collation.
int64_t WalkedNameNumber(const WCHAR* name, uint32_t n, uint32_t typeId)
{
    int64_t k = -1;
    for (const SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next) {
        if (node->folder != 0 || !node->item || node->item->typeId != typeId) continue;
        const WCHAR* other = node->item->name;
        const uint32_t length = WideView(node->item->name).length();
        if (length == n && NamesEqualNoCase(other, name, n)) {
            if (k < 0) k = 0;
            continue;
        }
        // "name (digits)"
        if (length < n + 4 || other[n] != u' ' || other[n + 1] != u'(' || other[length - 1] != u')')
            continue;
        if (!NamesEqualNoCase(other, name, n)) continue;
        uint32_t number = 0;
        if (ParseNameNumber(WideView(other + n + 2, length - n - 3), length - n - 3, number) &&
            number > k)
            k = number;
    }
    return k;
}

void ShowDamaged()
{
    ShowUiStringMessage(nullptr, IDS_SAVED_ANALYSIS_DAMAGED, MB_OK | MB_ICONEXCLAMATION);
}

// The working copy's blob, unpacked and of the size its kind has; false
// when the stored blob is damaged (told) or memory is short (silent).
bool TakeWorkingBlob(SavedAnalysis& copy, const SavedAnalysis& item)
{
    uint32_t length = item.blobSize;
    if (item.packed) {
        length = GetUnpackedLength(item.blob, item.blobSize);
        // One run code stands for at most 255 bytes in 3.
        if (length == 0 || length / 86 > item.blobSize) {
            ShowDamaged();
            return false;
        }
    }
    if (BlobSizeOfItem(item.kind, length) != length || length == 0) {
        ShowDamaged();
        return false;
    }
    if (!item.packed) {
        copy.blob = CopyBytes(item.blob, length);
    } else if (Allocate(copy.blob, static_cast<int32_t>(length))) {
        if (!UnpackRunLength(copy.blob, length, item.blob, item.blobSize)) {
            Deallocate(copy.blob);
            ShowDamaged();
            return false;
        }
    }
    if (!copy.blob) return false;
    copy.blobSize = length;
    copy.packed = false;
    return true;
}

} // namespace

void SetNavigatorTreeLink(const NavigatorTreeLink& link)
{
    g_link = link;
}

void SetSavedAnalysisGraphObjects(const SavedAnalysisGraphObjects& link) { g_graphObjectsRecord.Set(link); }
bool IsSavedAnalysisGraphObjectsFilled() { return g_graphObjectsRecord.IsFilled(); }

void InstallSavedAnalysisHooks()
{
    SetSavedAnalysisListHooks({MakeSavedAnalysisNameUnique, Listed, [] {
                                   ForgetRows();
                                   ForgetNameIndex();
                               }});
}

SavedAnalysisNode* FindSavedAnalysisNode(HTREEITEM item)
{
    if (!item) return nullptr;
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        if (node->navigatorEntry == item) return node;
    return nullptr;
}

bool IsSavedAnalysisItem(HTREEITEM item)
{
    const SavedAnalysisNode* node = FindSavedAnalysisNode(item);
    return node && node->folder == 0;
}

bool IsTypeNodeItem(HTREEITEM item)
{
    const SavedAnalysisNode* node = FindSavedAnalysisNode(item);
    return node && node->folder != 0;
}

void EnsureTypeNode(uint32_t typeId)
{
    uint32_t row = 0;
    if (!FindAnalysisType(typeId, row)) return;
    AnalysisTypeEntry& entry = AnalysisTypeTable[row];
    if (entry.parentId != 0) EnsureTypeNode(entry.parentId);
    // The row's node is kept in step by every unlink and every freeing of
    // the list, so the walk is needed only when the row has none. The node
    // itself is what counts, not an item of the type: the item being
    // listed may already be linked in when it is ensured for.
    if (entry.typeNode) return;
    if (SavedAnalysisNode* existing = TypeNodeOf(typeId)) {
        entry.typeNode = existing;
        return;
    }
    SavedAnalysisNode* node = nullptr;
    SavedAnalysis* item = nullptr;
    if (!Allocate(node, sizeof(SavedAnalysisNode))) return;
    if (!Allocate(item, sizeof(SavedAnalysis))) {
        Deallocate(node);
        return;
    }
    std::memset(node, 0, sizeof(SavedAnalysisNode));
    std::memset(item, 0, sizeof(SavedAnalysis));
    item->typeId = entry.parentId;
    LoadUiString(entry.title, NameSpan(*item));
    node->item = item;
    node->folder = typeId;
    node->title = entry.title;
    node->next = SavedAnalysisList;
    SavedAnalysisList = node;
    entry.typeNode = node;
}

SavedAnalysisNode* AddSavedAnalysisNode(SavedAnalysis* item)
{
    if (!item) return nullptr;
    EnsureTypeNode(item->typeId);
    SavedAnalysisNode* node = nullptr;
    if (!Allocate(node, sizeof(SavedAnalysisNode))) return nullptr;
    std::memset(node, 0, sizeof(SavedAnalysisNode));
    node->item = item;
    node->next = SavedAnalysisList;
    SavedAnalysisList = node;
    IndexSavedAnalysisNode(node);
    CountName(node, true);
    return node;
}

void MakeSavedAnalysisNameUnique(WideSpan name, uint32_t typeId)
{
    const uint32_t n = name.length();
    int64_t k = -1;
    if (!IndexedNameNumber(name.data(), n, typeId, k)) k = WalkedNameNumber(name.data(), n, typeId);
    if (k < 0) return;
    // Written by hand: the formatter prints the largest integer, which
    // stands for a missing one, as nothing.
    WCHAR digits[12] = {};
    uint32_t at = 11;
    for (auto value = static_cast<uint32_t>(k + 1); at == 11 || value > 0; value /= 10)
        digits[--at] = static_cast<WCHAR>(u'0' + value % 10);
    WCHAR suffix[16] = {};
    ConcatStrings(WideSpan(suffix), WideView(u" ("), WideView(digits + at, 11 - at));
    AppendString(WideSpan(suffix), WideView(u")"));
    // Cut at the bound: a name that fills it gets nothing.
    const uint32_t room = name.capacity() > 0 ? name.capacity() - 1 : 0;
    if (n >= room) return;
    WCHAR joined[kSavedAnalysisNameCapacity] = {};
    ConcatStrings(WideSpan(joined), WideView(name.data(), n), WideView(suffix));
    joined[room < kSavedAnalysisNameLength ? room : kSavedAnalysisNameLength] = 0;
    CopyString(name, WideView(joined));
}

void AddSavedAnalysis(const SavedAnalysis* item)
{
    if (!item) return;
    const CursorKind before = SetCursorKind(kHourglassCursor);
    SetDocumentModified(true);
    SavedAnalysisNode* found = FindSavedAnalysisWithId(item->id);
    if (found && !UnpackSavedAnalysisBlob(*found->item)) {
        // A listed blob that no longer unpacks is replaced by this one.
        DeleteTreeItem(found->navigatorEntry);
        UnlinkNode(found);
        found = nullptr;
    }
    if (found) {
        UpdateListedBlob(*found->item, *item);
        PackSavedAnalysisBlob(*found->item);
        ShowAndSelect(found->navigatorEntry);
    } else {
        AddLoadedSavedAnalysis(false, true, *item);
    }
    SetCursorKind(before == kHourglassCursor ? kArrowCursor : before);
}

void DuplicateSavedAnalysis(HTREEITEM treeItem)
{
    SavedAnalysisNode* node = FindSavedAnalysisNode(treeItem);
    if (!node || node->folder != 0 || !node->item) return;
    const SavedAnalysis& old = *node->item;
    SavedAnalysis* item = nullptr;
    if (!Allocate(item, sizeof(SavedAnalysis))) {
        ShowOutOfMemoryError(nullptr);
        return;
    }
    std::memset(item, 0, sizeof(SavedAnalysis));
    WCHAR prefix[32] = {};
    LoadUiString(IDS_SAVED_ANALYSIS_COPY_PREFIX, WideSpan(prefix));
    ConcatStrings(NameSpan(*item), WideView(prefix), WideView(old.name));
    item->id = NewSavedAnalysisId();
    item->typeId = old.typeId;
    item->auxiliary = old.auxiliary;
    item->kind = old.kind;
    item->packed = old.packed;
    if (old.blob && old.blobSize > 0) {
        item->blob = CopyBytes(old.blob, old.blobSize);
        if (!item->blob) {
            FreeSavedAnalysis(item);
            ShowOutOfMemoryError(nullptr);
            return;
        }
        item->blobSize = old.blobSize;
    }
    const uint32_t oldId = old.id;
    const uint32_t newId = item->id;
    SavedAnalysisNode* copy = AddSavedAnalysisNode(item);
    if (!copy) {
        FreeSavedAnalysis(item);
        ShowOutOfMemoryError(nullptr);
        return;
    }
    // The copy has the graph objects of its original.
    if (g_graphObjects.CopyGraphObjectsOfAnalysis) g_graphObjects.CopyGraphObjectsOfAnalysis(oldId, newId);
    if (TreeWindow() && g_link.InsertSavedAnalysisTreeItem) {
        g_link.InsertSavedAnalysisTreeItem(copy);
        ShowAndSelect(copy->navigatorEntry);
    }
    SetDocumentModified(true);
}

uint32_t UnlinkSavedAnalysisNode(HTREEITEM treeItem)
{
    SavedAnalysisNode* node = FindSavedAnalysisNode(treeItem);
    return node ? UnlinkNode(node) : 0;
}

void RemoveEmptyTypeNodes(uint32_t typeId)
{
    // Each step climbs one folder; the table's parents form no cycle, and
    // the bound keeps a list from elsewhere from looping.
    for (uint32_t depth = 0; depth <= kAnalysisTypeCount; ++depth) {
        if (typeId == 0 || SomethingListedUnder(typeId)) return;
        uint32_t row = 0;
        if (!FindAnalysisType(typeId, row)) return;
        AnalysisTypeEntry& entry = AnalysisTypeTable[row];
        SavedAnalysisNode* node = TypeNodeOf(typeId);
        if (!node) return;
        const uint32_t parent = node->item ? node->item->typeId : 0;
        HTREEITEM treeItem = node->navigatorEntry ? node->navigatorEntry : entry.treeItem;
        UnlinkNode(node);
        entry.typeNode = nullptr;
        DeleteTreeItem(treeItem);
        entry.treeItem = nullptr;
        typeId = parent;
    }
}

bool DeleteSavedAnalysisItem(HTREEITEM treeItem)
{
    SavedAnalysisNode* node = FindSavedAnalysisNode(treeItem);
    if (!node || node->folder != 0) return false;
    const CursorKind before = SetCursorKind(kHourglassCursor);
    const uint32_t typeId = UnlinkNode(node);
    DeleteTreeItem(treeItem);
    RemoveEmptyTypeNodes(typeId);
    SetDocumentModified(true);
    SetCursorKind(before == kHourglassCursor ? kArrowCursor : before);
    return true;
}

bool RenameNavigatorItem(HTREEITEM treeItem, WideView text)
{
    SavedAnalysisNode* node = FindSavedAnalysisNode(treeItem);
    if (!node || !node->item) return false;
    // Type nodes keep their titles; an empty text is a cancelled edit.
    if (node->folder == 0 && text.length() > 0) {
        CountName(node, false);
        CopyString(NameSpan(*node->item), text);
        CountName(node, true);
    }
    return true;
}

HWND RecallSavedAnalysis(bool unpack, const SavedAnalysis* item, bool editAsNew)
{
    if (!item || !item->blob || item->blobSize == 0) return nullptr;
    uint32_t row = 0;
    if (!FindAnalysisType(item->typeId, row)) return nullptr;
    const AnalysisTypeEntry& entry = AnalysisTypeTable[row];
    if (entry.kind == kAnalysisKindFolder) return nullptr;
    if (!entry.recall) {
        // The type's procedure module has not landed: say so rather than
        // let a double click look dead.
        WCHAR title[kSavedAnalysisNameCapacity] = {};
        LoadUiString(entry.title, WideSpan(title));
        ShowNotAvailableYet(WideView(title));
        return nullptr;
    }
    if (unpack && g_link.FocusNavigatorTree) g_link.FocusNavigatorTree();
    SavedAnalysis* copy = nullptr;
    if (!Allocate(copy, sizeof(SavedAnalysis))) return nullptr;
    std::memset(copy, 0, sizeof(SavedAnalysis));
    SetStatus(kRecallStatusString);
    const CursorKind before = SetCursorKind(kHourglassCursor);
    const auto restore = [&] {
        SetCursorKind(before == kHourglassCursor ? kArrowCursor : before);
        SetStatus(0);
    };
    copy->typeId = item->typeId;
    CopyString(NameSpan(*copy), WideView(item->name));
    copy->id = item->id;
    copy->kind = item->kind;
    copy->auxiliary = item->auxiliary;
    if (!TakeWorkingBlob(*copy, *item)) {
        FreeSavedAnalysis(copy);
        restore();
        return nullptr;
    }
    if (editAsNew || copy->id == 0) copy->id = NewSavedAnalysisId();
    HWND window = entry.recall(copy, editAsNew);
    if (g_link.SetWindowOpenedFromNavigator) g_link.SetWindowOpenedFromNavigator(window);
    if (window && editAsNew)
        PushRecentCommand(static_cast<int32_t>(entry.menuCommand),
                          static_cast<int32_t>(entry.title), false);
    if (!window) FreeSavedAnalysis(copy);
    restore();
    return window;
}

void RerunAnalysisAsNew(const SavedAnalysis& item)
{
    RecallSavedAnalysis(false, &item, true);
}

void FreeSavedAnalysisNodes()
{
    FreeSavedAnalysisList();
    ForgetRows();
}

void ReloadTypeNodeNames()
{
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        if (node->title != 0 && node->item) LoadUiString(node->title, NameSpan(*node->item));
}
