// The open SPSS files of the layer: one dictionary model for reading and
// writing, the handle table, and the rules both directions share (names,
// formats, cutting UTF-8 texts).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spssio.h"
#include "platform/spssio/spss_write.h"
#include "platform/types.h"

namespace qvplatform {

struct SpssFormat {
    int type = SPSS_FMT_F;
    int width = 8;
    int decimals = 2;
};

struct SpssNumericLabel {
    double value;
    std::string label;
};

struct SpssStringLabel {
    std::string value;
    std::string label;
};

// Missing values in the file's own form: `format` is one of the SPSS_...MISSVAL
// or SPSS_MISS_... forms, `values` its one to three numbers (a range first).
struct SpssMissing {
    int format = SPSS_NO_MISSVAL;
    double values[3] = {0, 0, 0};
    std::string texts[3];
};

// Memory for a column of values read: blocks of 2 MiB and more come from
// the system in huge pages where it offers them, since filling the columns
// of a million cases otherwise takes about as long in page faults as the
// parse itself.
void* AllocateColumn(size_t bytes);
void FreeColumn(void* block, size_t bytes);

template <typename T>
struct ColumnAllocator {
    using value_type = T;
    ColumnAllocator() = default;
    template <typename U>
    ColumnAllocator(const ColumnAllocator<U>&)
    {
    }
    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocateColumn(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) { FreeColumn(block, count * sizeof(T)); }
    bool operator==(const ColumnAllocator&) const { return true; }
};

struct SpssVariable {
    std::string name;
    int type = SPSS_NUMERIC; // 0 numeric, else the string's width in bytes
    std::string label;
    SpssFormat print;
    SpssFormat write;
    int alignment = SPSS_ALIGN_RIGHT;
    int columnWidth = 8;
    int measure = SPSS_MLVL_UNKNOWN;
    std::vector<SpssNumericLabel> numericLabels;
    std::vector<SpssStringLabel> stringLabels;
    SpssMissing missing;
    // The values of a file read, one per case (only the one that fits the type).
    std::vector<double, ColumnAllocator<double>> numbers;
    std::vector<std::string> texts;
};

struct SpssFile {
    bool writing = false;
    std::vector<SpssVariable> variables;
    long caseCount = 0;
    // Reading: the case that spssReadCaseRecord stepped to, -1 before the first.
    long currentCase = -1;
    std::unique_ptr<SpssWriteState> write;
};

// The handle table. Handles are never given twice, so a closed handle stays
// unknown. Every call of the library holds SpssMutex while it runs.
std::mutex& SpssMutex();
int AddSpssFile(std::unique_ptr<SpssFile> file, int* handle);
SpssFile* FindSpssFile(int handle);
std::unique_ptr<SpssFile> TakeSpssFile(int handle);

// Finds a variable by name, ignoring case; -1 when there is none.
int FindSpssVariable(const SpssFile& file, std::string_view name);
bool SpssNamesEqual(std::string_view a, std::string_view b);
// SPSS_OK, or SPSS_BAD_VARNAME for a name that a system file cannot hold:
// empty, over 64 bytes, a first character other than a letter or "@", a
// character other than letters, digits and ".", "_", "$", "#", "@", a
// final ".", or a reserved word.
int CheckSpssName(std::string_view name);

// The name of a format type ("F", "DATETIME"); empty for a type that has none.
std::string_view SpssFormatName(int type);
// Reads a format text such as "F8.2" or "DATETIME20"; false when the name is
// not one of the types.
bool ParseSpssFormat(std::string_view text, SpssFormat& format);
std::string SpssFormatText(const SpssFormat& format);
// Whether a format fits a variable of the given type.
bool SpssFormatFits(const SpssFormat& format, int type);
// The format that a variable of type varType gets from a caller's (type,
// decimals, width): false when the type does not exist or does not suit the
// variable. A string's format always shows all its bytes; a number's width
// and decimals are brought into the range its type can show, so that every
// reader takes the file.
bool FitSpssFormat(int type, int decimals, int width, int varType, SpssFormat& format);

// Valid UTF-8 of at most `bytes` bytes: a character that would not fit, and
// any malformed or cut sequence, is left out.
std::string CutUtf8(std::string_view text, size_t bytes);
// Copies text into a buffer of `size` bytes with its ending zero, cut at a
// character.
void CopyUtf8(std::string_view text, char* buffer, size_t size);
std::string_view TrimTrailingBlanks(std::string_view text);

// Variable handles are the variable's index plus one, so that 0 is none.
double SpssVariableHandle(int index);
int SpssVariableIndex(const SpssFile& file, double varHandle);

} // namespace qvplatform
