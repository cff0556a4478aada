// The handle table, the rules that reading and writing share, and the calls
// that answer from the dictionary on a handle of either kind.
#include "platform/spssio/spss_file.h"

#include <sys/mman.h>
#include <unicode/uchar.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/core/text.h"

namespace qvplatform {

namespace {

// More open files than this answer SPSS_TOO_MANY_FILES: the program opens
// one at a time, so a caller that reaches it has lost handles.
constexpr size_t kMaxOpenFiles = 64;

// The table is built on first use. It holds pointers, so an SpssFile keeps its address while other
// handles come and go. The functions that work on it take no lock themselves; the exported calls
// below hold SpssMutex around them.
std::map<int, std::unique_ptr<SpssFile>>& OpenFiles()
{
    static std::map<int, std::unique_ptr<SpssFile>> files;
    return files;
}
// Handles count up from 1 and a closed one is not given out again, so an outdated handle is
// reported as bad and does not reach a newer file.
int g_lastHandle = 0;

struct FormatInfo {
    int type;
    const char* name;
    int minWidth;
    bool takesDecimals;
};

// The format types a system file holds, with the narrowest width each can
// show and whether it can show fractions (of a number or of a second).
constexpr FormatInfo kFormats[] = {
    {SPSS_FMT_A, "A", 1, false},          {SPSS_FMT_AHEX, "AHEX", 2, false},
    {SPSS_FMT_COMMA, "COMMA", 1, true},   {SPSS_FMT_DOLLAR, "DOLLAR", 2, true},
    {SPSS_FMT_F, "F", 1, true},           {SPSS_FMT_IB, "IB", 1, true},
    {SPSS_FMT_PIBHEX, "PIBHEX", 2, false}, {SPSS_FMT_P, "P", 1, true},
    {SPSS_FMT_PIB, "PIB", 1, true},       {SPSS_FMT_PK, "PK", 1, true},
    {SPSS_FMT_RB, "RB", 2, false},        {SPSS_FMT_RBHEX, "RBHEX", 4, false},
    {SPSS_FMT_Z, "Z", 1, true},           {SPSS_FMT_N, "N", 1, false},
    {SPSS_FMT_E, "E", 6, true},           {SPSS_FMT_DATE, "DATE", 9, false},
    {SPSS_FMT_TIME, "TIME", 5, true},     {SPSS_FMT_DATETIME, "DATETIME", 17, true},
    {SPSS_FMT_ADATE, "ADATE", 8, false},  {SPSS_FMT_JDATE, "JDATE", 5, false},
    {SPSS_FMT_DTIME, "DTIME", 8, true},   {SPSS_FMT_WKDAY, "WKDAY", 2, false},
    {SPSS_FMT_MONTH, "MONTH", 3, false},  {SPSS_FMT_MOYR, "MOYR", 6, false},
    {SPSS_FMT_QYR, "QYR", 6, false},      {SPSS_FMT_WKYR, "WKYR", 8, false},
    {SPSS_FMT_PCT, "PCT", 2, true},       {SPSS_FMT_DOT, "DOT", 1, true},
    {SPSS_FMT_CCA, "CCA", 2, true},       {SPSS_FMT_CCB, "CCB", 2, true},
    {SPSS_FMT_CCC, "CCC", 2, true},       {SPSS_FMT_CCD, "CCD", 2, true},
    {SPSS_FMT_CCE, "CCE", 2, true},       {SPSS_FMT_EDATE, "EDATE", 8, false},
    {SPSS_FMT_SDATE, "SDATE", 8, false},  {SPSS_FMT_MTIME, "MTIME", 5, true},
    {SPSS_FMT_YMDHMS, "YMDHMS", 16, true},
};
// Upper limits that FitSpssFormat applies to numeric formats; the lower limit of the width comes
// from kFormats.
constexpr int kMaxNumericWidth = 40;
constexpr int kMaxDecimals = 16;

const FormatInfo* FindFormat(int type)
{
    for (const auto& info : kFormats) {
        if (info.type == type) return &info;
    }
    return nullptr;
}

// Compared through SpssNamesEqual, so "and" and "And" are reserved as well.
constexpr const char* kReservedWords[] = {"ALL", "AND", "BY", "EQ", "GE", "GT", "LE",
                                          "LT", "NE", "NOT", "OR", "TO", "WITH"};

// One character of UTF-8 at text[at]: its length and code point, or 0 for a
// malformed or cut sequence.
size_t DecodeUtf8(std::string_view text, size_t at, char32_t& code)
{
    // The caller must keep at below text.size(), as nothing here checks it.
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t length;
    char32_t minimum;
    // The high bits of the lead byte give the length, and the remaining bits start the code. For
    // the bytes C3 A9 the lead leaves 3, and the next byte makes it 3 * 64 + 0x29 = 0xE9. The
    // minimum is the smallest code that needs this length.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Refuses codes written longer than needed (C0 80 decodes to 0, below 0x80), codes past the
    // end of Unicode and the surrogate halves, which are not characters.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool IsNameLetter(char32_t code)
{
    if (code < 0x80) return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    return u_isalpha(static_cast<UChar32>(code));
}

bool IsNameCharacter(char32_t code)
{
    if (code < 0x80) {
        return IsNameLetter(code) || (code >= '0' && code <= '9') || code == '.' || code == '_' || code == '$' ||
               code == '#' || code == '@';
    }
    // The alphabetic property also admits the combining vowel signs of some scripts, which
    // u_isalnum leaves out although words are written with them.
    return u_isalnum(static_cast<UChar32>(code)) || u_hasBinaryProperty(static_cast<UChar32>(code), UCHAR_ALPHABETIC);
}

} // namespace

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

} // namespace

// Small blocks come from malloc and large ones from a mapping of their own, and the block carries
// no mark of which it is. The caller therefore keeps the size and hands the same one to
// FreeColumn. Failure throws std::bad_alloc; the contents are not to be taken as zero, since
// malloc does not clear them.
void* AllocateColumn(size_t bytes)
{
    if (bytes < kHugePage) {
        // malloc may answer null for zero bytes, which would look like a failure, so one byte is
        // asked for.
        void* block = malloc(bytes == 0 ? 1 : bytes);
        if (!block) throw std::bad_alloc();
        return block;
    }
    // A mapping one huge page longer than asked, trimmed to start and end on
    // huge-page bounds, so that all of it can be huge pages.
    const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // The extra huge page guarantees an aligned start inside the mapping. For 3 MiB, length is 4
    // MiB and 6 MiB are mapped; if the mapping begins 1 MiB past a bound, 1 MiB is given back in
    // front and 1 MiB behind.
    void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(mapped, aligned - start);
    const uintptr_t end = start + length + kHugePage;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
    // This is advice to the kernel, and the memory works with ordinary pages too, so its result is
    // not looked at.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

// The size must be the one given to AllocateColumn: it selects between free and munmap and,
// rounded up the same way, gives the length of the mapping.
void FreeColumn(void* block, size_t bytes)
{
    if (!block) return;
    if (bytes < kHugePage) {
        free(block);
        return;
    }
    munmap(block, (bytes + kHugePage - 1) / kHugePage * kHugePage);
}

// One lock for the handle table and the dictionaries read through it. It is not recursive, so a
// function called while it is held must not take it again; this is why the lookup helpers and the
// functions that free label arrays do not lock.
std::mutex& SpssMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Takes ownership in either case: when the table is full the file is destroyed on return and the
// handle is not written. The handle pointer must not be null.
int AddSpssFile(std::unique_ptr<SpssFile> file, int* handle)
{
    auto& files = OpenFiles();
    if (files.size() >= kMaxOpenFiles) return SPSS_TOO_MANY_FILES;
    const int next = ++g_lastHandle;
    files[next] = std::move(file);
    *handle = next;
    return SPSS_OK;
}

// The table keeps ownership, so the pointer is good until TakeSpssFile removes the entry and the
// new owner lets the file go. An unknown handle gives null.
SpssFile* FindSpssFile(int handle)
{
    auto& files = OpenFiles();
    const auto found = files.find(handle);
    return found == files.end() ? nullptr : found->second.get();
}

// Moves the file out before erasing its entry, so the handle stops working while the file itself
// lives on with the caller.
std::unique_ptr<SpssFile> TakeSpssFile(int handle)
{
    auto& files = OpenFiles();
    const auto found = files.find(handle);
    if (found == files.end()) return nullptr;
    auto file = std::move(found->second);
    files.erase(found);
    return file;
}

bool SpssNamesEqual(std::string_view a, std::string_view b)
{
    // Setting bit 0x20 makes an ASCII capital small, as in 'A' (0x41) to 'a' (0x61). The range
    // check is needed because the same bit would make '@' (0x40) equal to '`' (0x60).
    if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
            return x == y || ((x | 0x20) == (y | 0x20) && ((x | 0x20) >= 'a' && (x | 0x20) <= 'z'));
        })) {
        return true;
    }
    // Names outside ASCII compare through their UTF-16 case folding.
    const auto nonAscii = [](std::string_view text) {
        for (const char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80) return true;
        }
        return false;
    };
    // Two ASCII names that failed above differ for certain, which spares the conversion in the
    // common case.
    if (!nonAscii(a) && !nonAscii(b)) return false;
    return EqualsIgnoreCase(FromUtf8(a), FromUtf8(b));
}

// Searches in file order and answers the first match, or -1. The cost grows with the number of
// variables at every lookup by name.
int FindSpssVariable(const SpssFile& file, std::string_view name)
{
    for (size_t k = 0; k < file.variables.size(); ++k) {
        if (SpssNamesEqual(file.variables[k].name, name)) return static_cast<int>(k);
    }
    return -1;
}

int CheckSpssName(std::string_view name)
{
    // The limit counts bytes of UTF-8, not characters, so a name with accented letters may hold
    // fewer of them.
    if (name.empty() || name.size() > SPSS_MAX_VARNAME) return SPSS_BAD_VARNAME;
    size_t at = 0;
    bool first = true;
    while (at < name.size()) {
        char32_t code;
        const size_t length = DecodeUtf8(name, at, code);
        if (length == 0) return SPSS_BAD_VARNAME;
        // The first character must be a letter or "@"; digits, ".", "_", "$" and "#" are allowed
        // after it. So "a#1" passes and "#a" does not.
        if (first ? !(IsNameLetter(code) || code == '@') : !IsNameCharacter(code)) return SPSS_BAD_VARNAME;
        first = false;
        at += length;
    }
    // A final period would end the command in the files' own syntax.
    if (name.back() == '.') return SPSS_BAD_VARNAME;
    for (const char* word : kReservedWords) {
        if (SpssNamesEqual(name, word)) return SPSS_BAD_VARNAME;
    }
    return SPSS_OK;
}

std::string_view SpssFormatName(int type)
{
    const FormatInfo* info = FindFormat(type);
    return info ? std::string_view(info->name) : std::string_view();
}

// Reads a name, a width and decimals in turn: "F8.2" gives type F, width 8 and 2 decimals. Nothing
// is limited to what the type can show; that is the work of FitSpssFormat. An unknown name answers
// false and leaves format untouched.
bool ParseSpssFormat(std::string_view text, SpssFormat& format)
{
    size_t letters = 0;
    while (letters < text.size() && ((text[letters] >= 'A' && text[letters] <= 'Z') ||
                                     (text[letters] >= 'a' && text[letters] <= 'z'))) {
        ++letters;
    }
    const std::string_view name = text.substr(0, letters);
    const FormatInfo* found = nullptr;
    for (const auto& info : kFormats) {
        if (SpssNamesEqual(name, info.name)) found = &info;
    }
    if (!found) return false;
    const auto number = [&](size_t& at) {
        long value = 0;
        bool any = false;
        // Reading stops once the value has six digits, so a long run of digits cannot overflow.
        // With no digit at all the answer is -1, which sets an absent number apart from zero.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value < 100000) {
            value = value * 10 + (text[at++] - '0');
            any = true;
        }
        return any ? static_cast<int>(value) : -1;
    };
    size_t at = letters;
    const int width = number(at);
    int decimals = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        decimals = number(at);
        if (decimals < 0) decimals = 0;
    }
    format.type = found->type;
    // An absent or zero width takes the narrowest of the type, so "DATE" becomes width 9.
    format.width = width > 0 ? width : found->minWidth;
    format.decimals = decimals;
    return true;
}

std::string SpssFormatText(const SpssFormat& format)
{
    std::string text(SpssFormatName(format.type));
    text += std::to_string(format.width);
    const FormatInfo* info = FindFormat(format.type);
    // Decimals are written when the type can show them and there are some: F with width 8 gives
    // "F8.2" for two decimals and "F8" for none.
    if (info && info->takesDecimals && format.decimals > 0) text += "." + std::to_string(format.decimals);
    return text;
}

// The second argument is a variable's type: SPSS_NUMERIC, or else the string's length in bytes. A
// and AHEX go with strings, and the other known formats go with numbers.
bool SpssFormatFits(const SpssFormat& format, int type)
{
    const bool stringFormat = format.type == SPSS_FMT_A || format.type == SPSS_FMT_AHEX;
    return FindFormat(format.type) && stringFormat == (type != SPSS_NUMERIC);
}

// Refuses an unknown format, a negative number or a format of the wrong kind, and adjusts the rest
// instead of refusing it. The result is written at the end, so a refusal leaves format as it was.
bool FitSpssFormat(int type, int decimals, int width, int varType, SpssFormat& format)
{
    const FormatInfo* info = FindFormat(type);
    if (!info || decimals < 0 || width < 0) return false;
    SpssFormat fitted{type, width, decimals};
    if (!SpssFormatFits(fitted, varType)) return false;
    if (varType != SPSS_NUMERIC) {
        // A string shows all its bytes (AHEX two digits for each).
        fitted.width = type == SPSS_FMT_AHEX ? 2 * varType : varType;
        fitted.decimals = 0;
    } else {
        fitted.width = std::min(std::max(width, info->minWidth), kMaxNumericWidth);
        // One column is kept back for the decimal point: F with width 3 and 5 decimals becomes
        // width 3 with 2 decimals.
        fitted.decimals = info->takesDecimals ? std::min({decimals, kMaxDecimals, fitted.width - 1}) : 0;
        if (fitted.decimals < 0) fitted.decimals = 0;
    }
    format = fitted;
    return true;
}

std::string CutUtf8(std::string_view text, size_t bytes)
{
    std::string out;
    out.reserve(std::min(text.size(), bytes));
    size_t at = 0;
    while (at < text.size()) {
        char32_t code;
        const size_t length = DecodeUtf8(text, at, code);
        if (length == 0) {
            // A malformed byte is left out and decoding starts afresh at the next one, so the
            // result is valid UTF-8 whatever came in.
            ++at;
            continue;
        }
        // Stops before a character that would not fit whole: a one-byte letter followed by a
        // two-byte one, cut to 2 bytes, leaves the first letter alone.
        if (out.size() + length > bytes) break;
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

// The size includes the terminator, so at most size - 1 bytes of text are copied, and the buffer
// always ends in a zero unless it is null or has no room.
void CopyUtf8(std::string_view text, char* buffer, size_t size)
{
    if (!buffer || size == 0) return;
    const std::string cut = CutUtf8(text, size - 1);
    memcpy(buffer, cut.data(), cut.size());
    buffer[cut.size()] = '\0';
}

// Returns a view into the same memory, so the text must outlive it. Zero bytes count as padding
// like blanks, while those inside the text stay.
std::string_view TrimTrailingBlanks(std::string_view text)
{
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
    return text.substr(0, end);
}

// Handles start at 1, so a variable handle left at zero is not taken for the first variable.
double SpssVariableHandle(int index)
{
    return static_cast<double>(index) + 1.0;
}

int SpssVariableIndex(const SpssFile& file, double varHandle)
{
    // The first test is written as a negation so that NaN fails it too. All three run before the
    // cast, which would be undefined for a value out of range; 2.5 is refused, not rounded.
    if (!(varHandle >= 1.0) || varHandle > static_cast<double>(file.variables.size()) ||
        varHandle != std::floor(varHandle)) {
        return -1;
    }
    return static_cast<int>(varHandle) - 1;
}

} // namespace qvplatform

using namespace qvplatform;

namespace {

// Looks up the variable of a dictionary call: the file, then the name.
int FindForDictionary(int handle, const char* name, SpssFile*& file, SpssVariable*& variable)
{
    // On success the variable points into the file's own list, so it is to be used while the
    // caller still holds the lock. The variable is left unset on failure, and callers return
    // before touching it.
    file = FindSpssFile(handle);
    if (!file) return SPSS_BAD_HANDLE;
    if (!name) return SPSS_VAR_NOT_FOUND;
    const int index = FindSpssVariable(*file, name);
    if (index < 0) return SPSS_VAR_NOT_FOUND;
    variable = &file->variables[static_cast<size_t>(index)];
    return SPSS_OK;
}

// Uses malloc because the copy crosses a C interface and is released with free by the spssFree
// calls below.
char* CopyOut(std::string_view text)
{
    char* copy = static_cast<char*>(malloc(text.size() + 1));
    if (!copy) return nullptr;
    memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

} // namespace

QV_EXTERN_C int spssSetInterfaceEncoding(int encoding)
{
    // UTF-8 is the one encoding spoken here, so setting it changes nothing and another one is
    // refused.
    return encoding == SPSS_ENCODING_UTF8 ? SPSS_OK : SPSS_BAD_ENCODING;
}

QV_EXTERN_C int spssGetInterfaceEncoding(void)
{
    return SPSS_ENCODING_UTF8;
}

QV_EXTERN_C double spssSysmisVal(void)
{
    // The lowest finite double is an ordinary value, so it can be tested with ==, which NaN would
    // not allow.
    return -DBL_MAX;
}

QV_EXTERN_C int spssGetNumberofCases(int handle, long* count)
{
    std::lock_guard guard(SpssMutex());
    const SpssFile* file = FindSpssFile(handle);
    if (!file) return SPSS_BAD_HANDLE;
    if (!count) return SPSS_BAD_BUFFER;
    *count = file->caseCount;
    return SPSS_OK;
}

QV_EXTERN_C int spssGetNumberofVariables(int handle, int* count)
{
    std::lock_guard guard(SpssMutex());
    const SpssFile* file = FindSpssFile(handle);
    if (!file) return SPSS_BAD_HANDLE;
    if (!count) return SPSS_BAD_BUFFER;
    *count = static_cast<int>(file->variables.size());
    return SPSS_OK;
}

// The index counts from 0, unlike a variable handle. The name buffer must have room for
// SPSS_MAX_VARNAME + 1 bytes, since no size is passed in.
QV_EXTERN_C int spssGetVarInfo(int handle, int index, char* name, int* type)
{
    std::lock_guard guard(SpssMutex());
    const SpssFile* file = FindSpssFile(handle);
    if (!file) return SPSS_BAD_HANDLE;
    if (index < 0 || static_cast<size_t>(index) >= file->variables.size()) return SPSS_VAR_NOT_FOUND;
    if (!name || !type) return SPSS_BAD_BUFFER;
    const SpssVariable& variable = file->variables[static_cast<size_t>(index)];
    CopyUtf8(variable.name, name, SPSS_MAX_VARNAME + 1);
    *type = variable.type;
    return SPSS_OK;
}

QV_EXTERN_C int spssGetVarHandle(int handle, const char* name, double* varHandle)
{
    std::lock_guard guard(SpssMutex());
    const SpssFile* file = FindSpssFile(handle);
    if (!file) return SPSS_BAD_HANDLE;
    if (!varHandle) return SPSS_BAD_BUFFER;
    const int index = name ? FindSpssVariable(*file, name) : -1;
    if (index < 0) return SPSS_VAR_NOT_FOUND;
    *varHandle = SpssVariableHandle(index);
    return SPSS_OK;
}

QV_EXTERN_C int spssGetVarLabel(int handle, const char* name, char* label)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    SpssVariable* variable;
    // Testing the code this way relies on SPSS_OK being zero; the same form is used in the calls
    // below.
    if (const int code = FindForDictionary(handle, name, file, variable)) return code;
    if (!label) return SPSS_BAD_BUFFER;
    // A variable without a label gives both an empty string and a code of its own, so a caller
    // that ignores the code still finds a terminated buffer.
    if (variable->label.empty()) {
        label[0] = '\0';
        return SPSS_NO_LABEL;
    }
    CopyUtf8(variable->label, label, SPSS_MAX_VARLABEL + 1);
    return SPSS_OK;
}

namespace {

int GetFormat(int handle, const char* name, bool print, int* type, int* decimals, int* width)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    SpssVariable* variable;
    if (const int code = FindForDictionary(handle, name, file, variable)) return code;
    if (!type || !decimals || !width) return SPSS_BAD_BUFFER;
    const SpssFormat& format = print ? variable->print : variable->write;
    *type = format.type;
    *decimals = format.decimals;
    *width = format.width;
    return SPSS_OK;
}

// The member pointer selects which integer of the variable is read, so alignment, column width and
// measurement level share one set of checks and one lock.
int GetInteger(int handle, const char* name, int SpssVariable::*field, int* out)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    SpssVariable* variable;
    if (const int code = FindForDictionary(handle, name, file, variable)) return code;
    if (!out) return SPSS_BAD_BUFFER;
    *out = variable->*field;
    return SPSS_OK;
}

} // namespace

QV_EXTERN_C int spssGetVarPrintFormat(int handle, const char* name, int* type, int* decimals, int* width)
{
    return GetFormat(handle, name, true, type, decimals, width);
}

QV_EXTERN_C int spssGetVarWriteFormat(int handle, const char* name, int* type, int* decimals, int* width)
{
    return GetFormat(handle, name, false, type, decimals, width);
}

QV_EXTERN_C int spssGetVarAlignment(int handle, const char* name, int* alignment)
{
    return GetInteger(handle, name, &SpssVariable::alignment, alignment);
}

QV_EXTERN_C int spssGetVarColumnWidth(int handle, const char* name, int* width)
{
    return GetInteger(handle, name, &SpssVariable::columnWidth, width);
}

QV_EXTERN_C int spssGetVarMeasureLevel(int handle, const char* name, int* level)
{
    return GetInteger(handle, name, &SpssVariable::measure, level);
}

// The caller receives two arrays and a copy of each label, and hands them back to
// spssFreeVarNValueLabels with the same count. The outputs are written once everything has been
// allocated, so on an error they keep their former values.
QV_EXTERN_C int spssGetVarNValueLabels(int handle, const char* name, double** values, char*** labels, int* count)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    SpssVariable* variable;
    if (const int code = FindForDictionary(handle, name, file, variable)) return code;
    if (!values || !labels || !count) return SPSS_BAD_BUFFER;
    if (variable->type != SPSS_NUMERIC) return SPSS_NUMERIC_EXPECTED;
    const auto& pairs = variable->numericLabels;
    if (pairs.empty()) return SPSS_NO_LABELS;
    auto* outValues = static_cast<double*>(calloc(pairs.size(), sizeof(double)));
    // Zeroed memory matters here: if a copy fails halfway, the entries not reached are null and
    // can be passed to free.
    auto* outLabels = static_cast<char**>(calloc(pairs.size(), sizeof(char*)));
    const int n = static_cast<int>(pairs.size());
    bool ok = outValues && outLabels;
    for (int k = 0; ok && k < n; ++k) {
        outValues[k] = pairs[static_cast<size_t>(k)].value;
        outLabels[k] = CopyOut(pairs[static_cast<size_t>(k)].label);
        ok = outLabels[k] != nullptr;
    }
    if (!ok) {
        spssFreeVarNValueLabels(outValues, outLabels, outLabels ? n : 0);
        return SPSS_NO_MEMORY;
    }
    *values = outValues;
    *labels = outLabels;
    *count = n;
    return SPSS_OK;
}

QV_EXTERN_C int spssFreeVarNValueLabels(double* values, char** labels, int count)
{
    // A null array is accepted, which the failure path of spssGetVarNValueLabels depends on. The
    // count must not exceed the number of labels allocated.
    if (labels) {
        for (int k = 0; k < count; ++k) free(labels[k]);
    }
    free(labels);
    free(values);
    return SPSS_OK;
}

// Works like the numeric call, except that the values are strings too and so each of them is a
// separate allocation.
QV_EXTERN_C int spssGetVarCValueLabels(int handle, const char* name, char*** values, char*** labels, int* count)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    SpssVariable* variable;
    if (const int code = FindForDictionary(handle, name, file, variable)) return code;
    if (!values || !labels || !count) return SPSS_BAD_BUFFER;
    if (variable->type == SPSS_NUMERIC) return SPSS_STRING_EXPECTED;
    const auto& pairs = variable->stringLabels;
    if (pairs.empty()) return SPSS_NO_LABELS;
    const int n = static_cast<int>(pairs.size());
    auto* outValues = static_cast<char**>(calloc(pairs.size(), sizeof(char*)));
    auto* outLabels = static_cast<char**>(calloc(pairs.size(), sizeof(char*)));
    bool ok = outValues && outLabels;
    for (int k = 0; ok && k < n; ++k) {
        outValues[k] = CopyOut(pairs[static_cast<size_t>(k)].value);
        outLabels[k] = CopyOut(pairs[static_cast<size_t>(k)].label);
        ok = outValues[k] && outLabels[k];
    }
    if (!ok) {
        // calloc left the entries not reached null, which free takes.
        if (outValues && outLabels) {
            spssFreeVarCValueLabels(outValues, outLabels, n);
        } else {
            free(outValues);
            free(outLabels);
        }
        return SPSS_NO_MEMORY;
    }
    *values = outValues;
    *labels = outLabels;
    *count = n;
    return SPSS_OK;
}

QV_EXTERN_C int spssFreeVarCValueLabels(char** values, char** labels, int count)
{
    for (int k = 0; k < count; ++k) {
        if (values) free(values[k]);
        if (labels) free(labels[k]);
    }
    free(values);
    free(labels);
    return SPSS_OK;
}

// Writes all three values whatever the format says, so the caller has to read the format to know
// which of them count.
QV_EXTERN_C int spssGetVarNMissingValues(int handle, const char* name, int* format, double* first, double* second,
                                         double* third)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    SpssVariable* variable;
    if (const int code = FindForDictionary(handle, name, file, variable)) return code;
    if (!format || !first || !second || !third) return SPSS_BAD_BUFFER;
    if (variable->type != SPSS_NUMERIC) return SPSS_NUMERIC_EXPECTED;
    *format = variable->missing.format;
    *first = variable->missing.values[0];
    *second = variable->missing.values[1];
    *third = variable->missing.values[2];
    return SPSS_OK;
}

QV_EXTERN_C int spssGetVarCMissingValues(int handle, const char* name, int* format, char* first, char* second,
                                         char* third)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    SpssVariable* variable;
    if (const int code = FindForDictionary(handle, name, file, variable)) return code;
    if (!format || !first || !second || !third) return SPSS_BAD_BUFFER;
    if (variable->type == SPSS_NUMERIC) return SPSS_STRING_EXPECTED;
    *format = variable->missing.format;
    // String missing values hold at most 8 bytes.
    char* outs[3] = {first, second, third};
    for (int k = 0; k < 3; ++k) {
        // The buffers carry no size, so the caller must provide this much for each: a string
        // variable of 3 bytes needs 4, and one of 20 bytes needs 9.
        const size_t room = std::min<size_t>(static_cast<size_t>(variable->type), 8) + 1;
        // Places past the number in use are filled with an empty string, so no buffer is left as
        // it came.
        CopyUtf8(k < variable->missing.format ? variable->missing.texts[k] : std::string(), outs[k], room);
    }
    return SPSS_OK;
}

namespace {

// Julian day number of a Gregorian date, and back (Fliegel and Van
// Flandern's integer rules).
long JulianDay(long year, long month, long day)
{
    // Counts years from March, with January and February as months 10 and 11 of the year before,
    // so that a leap day falls at the end. For 15 October 1582: a = 0, y = 6382, m = 7, and the
    // sum is 2299161.
    const long a = (14 - month) / 12;
    const long y = year + 4800 - a;
    const long m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

void FromJulianDay(long jd, int& year, int& month, int& day)
{
    const long a = jd + 32044;
    // Peels off whole periods from the largest down: 146097 days are 400 years, and below that
    // 1461 days are 4 years. The division by 153 then finds the month counted from March.
    const long b = (4 * a + 3) / 146097;
    const long c = a - 146097 * b / 4;
    const long d = (4 * c + 3) / 1461;
    const long e = c - 1461 * d / 4;
    const long m = (5 * e + 2) / 153;
    day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    // Turns the March count back: m = 10 gives 10 + 3 - 12 = 1, January, and the line below adds
    // the year that JulianDay had taken away.
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

// 14 October 1582, the day that the file's times count from.
constexpr long kEpochJulianDay = 2299160;
constexpr double kSecondsPerDay = 86400.0;
// Dates past this are taken for damage, not for dates.
constexpr double kLatestTime = 1e14;

} // namespace

QV_EXTERN_C int spssConvertDate(int day, int month, int year, double* spssDate)
{
    if (!spssDate) return SPSS_BAD_BUFFER;
    if (year < 1582 || year > 99999 || month < 1 || month > 12 || day < 1 || day > 31) return SPSS_BAD_DATE;
    const long jd = JulianDay(year, month, day);
    int y, m, d;
    // The range check above lets 30 February through. Converting back shows it: 30 February 2023
    // returns as 2 March, so the day and month differ and the date is refused.
    FromJulianDay(jd, y, m, d);
    // The first day of the Gregorian calendar is the first that a date names.
    if (d != day || m != month || jd <= kEpochJulianDay) return SPSS_BAD_DATE;
    *spssDate = static_cast<double>(jd - kEpochJulianDay) * kSecondsPerDay;
    return SPSS_OK;
}

// Joins the parts into seconds: 1 day, 2 hours, 30 minutes and 15 seconds give 86400 + 7200 + 1800
// + 15 = 95415. The tests on the seconds are negated so that NaN is refused.
QV_EXTERN_C int spssConvertTime(long day, int hour, int minute, double second, double* spssTime)
{
    if (!spssTime) return SPSS_BAD_BUFFER;
    if (day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || !(second >= 0.0) || !(second < 60.0)) {
        return SPSS_BAD_TIME;
    }
    *spssTime = static_cast<double>(day) * kSecondsPerDay + hour * 3600.0 + minute * 60.0 + second;
    return SPSS_OK;
}

QV_EXTERN_C int spssConvertSPSSDate(int* day, int* month, int* year, double spssDate)
{
    if (!day || !month || !year) return SPSS_BAD_BUFFER;
    // Zero is accepted and gives 14 October 1582, a date that spssConvertDate itself refuses. The
    // upper limit also keeps the day number well inside the range of the integer conversion.
    if (!(spssDate >= 0.0) || spssDate > kLatestTime) return SPSS_BAD_DATE;
    // The time of day is dropped by rounding down: 90000 seconds is one whole day, so the answer
    // is 15 October 1582.
    FromJulianDay(kEpochJulianDay + static_cast<long>(std::floor(spssDate / kSecondsPerDay)), *year, *month, *day);
    return SPSS_OK;
}

QV_EXTERN_C int spssConvertSPSSTime(long* day, int* hour, int* minute, double* second, double spssTime)
{
    if (!day || !hour || !minute || !second) return SPSS_BAD_BUFFER;
    if (!(spssTime >= 0.0) || spssTime > kLatestTime) return SPSS_BAD_TIME;
    const double days = std::floor(spssTime / kSecondsPerDay);
    // Takes off the largest unit first and carries the remainder down: 95415 leaves 9015 after 1
    // day, 1815 after 2 hours and 15 seconds after 30 minutes. The fraction of a second stays in
    // the last part.
    double rest = spssTime - days * kSecondsPerDay;
    *day = static_cast<long>(days);
    *hour = static_cast<int>(rest / 3600.0);
    rest -= *hour * 3600.0;
    *minute = static_cast<int>(rest / 60.0);
    *second = rest - *minute * 60.0;
    return SPSS_OK;
}
