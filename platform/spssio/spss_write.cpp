// The writing calls. The dictionary is kept in memory and the cases go to a
// private temporary file as they are committed; spssCloseWrite then writes
// the whole system file with libreadstat's writer (UTF-8, compressed) into
// a replacement of the target, which takes the target's place only when it
// is complete. Any failure on the way leaves the target as it was.
#include "platform/spssio/spss_write.h"

#include <readstat.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "platform/files.h"
#include "platform/spssio/spss_file.h"

namespace qvplatform {

// Runs for a failed open, an abandoned write and a close alike. Each member is tested on its own
// because an open can stop halfway, and after a successful commit the output is already
// INVALID_HANDLE_VALUE, so the finished file is not touched.
SpssWriteState::~SpssWriteState()
{
    if (output != INVALID_HANDLE_VALUE) QvAbandonReplacement(output, outputName.c_str());
    if (cases != INVALID_HANDLE_VALUE) CloseHandle(cases);
    // The cases file is opened with delete-on-close, so this call matters when GetTempFileNameW
    // created the file but opening it then failed.
    if (!casesName.empty()) DeleteFileW(casesName.c_str());
}

namespace {

// Cases are handed to the cases file, and the finished file to its target,
// in pieces of about this size.
constexpr size_t kPiece = 1024 * 1024;

// Stores the low byte first by shifting, so neither the machine's byte order nor the alignment of
// the field matters: 1.0 becomes six zero bytes, then F0 and 3F. Alignment counts because a number
// may follow a string of odd width in the record.
void PutDouble(unsigned char* at, double value)
{
    const auto bits = std::bit_cast<uint64_t>(value);
    for (int k = 0; k < 8; ++k) at[k] = static_cast<unsigned char>(bits >> (8 * k));
}

// The exact inverse of PutDouble. The bits come back unchanged, so WriteCases can compare the
// result with -DBL_MAX for equality.
double GetDouble(const unsigned char* at)
{
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= static_cast<uint64_t>(at[k]) << (8 * k);
    return std::bit_cast<double>(bits);
}

// A string variable's type is its width in bytes, so a string of type 20 takes 20 bytes while a
// number takes 8.
size_t FieldSize(const SpssVariable& variable)
{
    return variable.type == SPSS_NUMERIC ? 8 : static_cast<size_t>(variable.type);
}

// The file and its write state for a call on a writing handle.
int FindWriting(int handle, SpssFile*& file)
{
    // The pointer is set even when the call fails with SPSS_OPEN_FOR_READING, so callers must go
    // by the code. They hold SpssMutex while they search and use the file.
    file = FindSpssFile(handle);
    if (!file) return SPSS_BAD_HANDLE;
    if (!file->writing) return SPSS_OPEN_FOR_READING;
    return SPSS_OK;
}

// ... and the variable of a dictionary call, which must come before the
// header is committed.
int FindDictionaryVariable(int handle, const char* name, SpssFile*& file, SpssVariable*& variable)
{
    // The write state may be looked at only after FindWriting has accepted the handle as a writing
    // one.
    if (const int code = FindWriting(handle, file)) return code;
    if (file->write->committed) return SPSS_HEADER_COMMITTED;
    const int index = name ? FindSpssVariable(*file, name) : -1;
    if (index < 0) return SPSS_VAR_NOT_FOUND;
    // This points into the variables vector, so it is good only until a variable is added. The
    // callers use it under the lock and do not keep it.
    variable = &file->variables[static_cast<size_t>(index)];
    return SPSS_OK;
}

// Keeps the system's error of the first write that failed.
bool Failed(SpssWriteState& state)
{
    // GetLastError has to be asked before another system call can change it. Later failures do not
    // overwrite the first one, and the false result lets callers return this call directly.
    if (state.error == 0) state.error = GetLastError();
    return false;
}

// Moves the committed cases from memory to the end of the cases file. An empty buffer counts as
// success, which is what a file without cases gives at the close.
bool FlushPending(SpssWriteState& state)
{
    if (state.pending.empty()) return true;
    const bool written = WriteAll(state.cases, state.pending.data(), state.pending.size()) != 0;
    // The buffer is emptied even when the write failed, so those cases are lost. A caller must
    // therefore give up the whole file: spssCommitCaseRecord sets state.failed, and
    // WriteSystemFile returns at once.
    state.pending.clear();
    return written || Failed(state);
}

// The finished file on its way to the replacement, in pieces.
struct OutputSink {
    HANDLE file;
    std::vector<unsigned char> buffer;
    bool failed = false;
    // The callback sees just the sink, so the system's error waits here until WriteSystemFile
    // copies it into the write state.
    DWORD error = 0;
};

// Takes readstat's output and passes it on once at least kPiece bytes have gathered. A full length
// returned means taken, not yet written: what is left in the buffer at the end is written by
// WriteSystemFile.
ssize_t WriteOutput(const void* data, size_t length, void* context)
{
    auto& sink = *static_cast<OutputSink*>(context);
    // After one failed write nothing more is accepted, as the output would have a gap.
    if (sink.failed) return -1;
    const auto* bytes = static_cast<const unsigned char*>(data);
    sink.buffer.insert(sink.buffer.end(), bytes, bytes + length);
    if (sink.buffer.size() >= kPiece) {
        if (!WriteAll(sink.file, sink.buffer.data(), sink.buffer.size())) {
            sink.failed = true;
            sink.error = GetLastError();
            return -1;
        }
        sink.buffer.clear();
    }
    return static_cast<ssize_t>(length);
}

// Translated by name because readstat numbers alignments differently from the SPSS constants.
// Whatever is neither left nor center becomes right.
readstat_alignment_t ReadstatAlignment(int alignment)
{
    switch (alignment) {
    case SPSS_ALIGN_LEFT: return READSTAT_ALIGNMENT_LEFT;
    case SPSS_ALIGN_CENTER: return READSTAT_ALIGNMENT_CENTER;
    default: return READSTAT_ALIGNMENT_RIGHT;
    }
}

// Turns readstat's result into the code for the caller. Errors about names can still appear here,
// at the close, although spssSetVarName has checked the name. The rest, including a failure to
// read the cases back, ends as SPSS_WRITE_FAILED.
int CodeOf(readstat_error_t error)
{
    switch (error) {
    case READSTAT_OK: return SPSS_OK;
    case READSTAT_ERROR_MALLOC: return SPSS_NO_MEMORY;
    case READSTAT_ERROR_NAME_BEGINS_WITH_ILLEGAL_CHARACTER:
    case READSTAT_ERROR_NAME_CONTAINS_ILLEGAL_CHARACTER:
    case READSTAT_ERROR_NAME_IS_RESERVED_WORD:
    case READSTAT_ERROR_NAME_IS_TOO_LONG:
    case READSTAT_ERROR_NAME_IS_ZERO_LENGTH: return SPSS_BAD_VARNAME;
    default: return SPSS_WRITE_FAILED;
    }
}

// The dictionary, as readstat's writer takes it.
void DefineVariables(readstat_writer_t* writer, const SpssFile& file, std::vector<readstat_variable_t*>& columns)
{
    // One column is added per variable and in the same order, so columns[k] belongs to
    // file.variables[k]. WriteCases depends on that pairing.
    for (size_t k = 0; k < file.variables.size(); ++k) {
        const SpssVariable& variable = file.variables[k];
        const bool numeric = variable.type == SPSS_NUMERIC;
        readstat_variable_t* column =
            readstat_add_variable(writer, variable.name.c_str(), numeric ? READSTAT_TYPE_DOUBLE : READSTAT_TYPE_STRING,
                                  numeric ? 0 : static_cast<size_t>(variable.type));
        if (!variable.label.empty()) readstat_variable_set_label(column, variable.label.c_str());
        readstat_variable_set_format(column, SpssFormatText(variable.print).c_str());
        readstat_variable_set_alignment(column, ReadstatAlignment(variable.alignment));
        readstat_variable_set_display_width(column, variable.columnWidth);
        // The cast is right only while the SPSS_MLVL_ constants have the same numbers as
        // readstat's measures.
        readstat_variable_set_measure(column, static_cast<readstat_measure_t>(variable.measure));
        const SpssMissing& missing = variable.missing;
        if (numeric) {
            // A positive format is the number of single values: 2 adds values[0] and values[1]. A
            // range uses values[0] as its low end and values[1] as its high end, and its one extra
            // value, if there is one, is values[2].
            if (missing.format > 0) {
                for (int m = 0; m < missing.format; ++m) readstat_variable_add_missing_double_value(column, missing.values[m]);
            } else if (missing.format == SPSS_MISS_RANGE || missing.format == SPSS_MISS_RANGEANDVAL) {
                readstat_variable_add_missing_double_range(column, missing.values[0], missing.values[1]);
                if (missing.format == SPSS_MISS_RANGEANDVAL) {
                    readstat_variable_add_missing_double_value(column, missing.values[2]);
                }
            }
        } else {
            // For strings the format is just a count from 0 to 3, since spssSetVarCMissingValues
            // refuses ranges.
            for (int m = 0; m < missing.format; ++m) {
                readstat_variable_add_missing_string_value(column, missing.texts[m].c_str());
            }
        }
        // The index keeps the names of the label sets distinct: the third variable gets "labels2".
        // Sets are not shared, even between variables with equal labels.
        const std::string setName = "labels" + std::to_string(k);
        if (numeric && !variable.numericLabels.empty()) {
            readstat_label_set_t* set = readstat_add_label_set(writer, READSTAT_TYPE_DOUBLE, setName.c_str());
            for (const auto& pair : variable.numericLabels) readstat_label_double_value(set, pair.value, pair.label.c_str());
            readstat_variable_set_label_set(column, set);
        } else if (!numeric && !variable.stringLabels.empty()) {
            readstat_label_set_t* set = readstat_add_label_set(writer, READSTAT_TYPE_STRING, setName.c_str());
            for (const auto& pair : variable.stringLabels) readstat_label_string_value(set, pair.value.c_str(), pair.label.c_str());
            readstat_variable_set_label_set(column, set);
        }
        columns.push_back(column);
    }
}

// Reads the waiting cases back and hands them to the writer row by row.
readstat_error_t WriteCases(readstat_writer_t* writer, SpssFile& file, const std::vector<readstat_variable_t*>& columns)
{
    SpssWriteState& state = *file.write;
    LARGE_INTEGER start;
    start.QuadPart = 0;
    // The flushes left the file position at the end, so reading must go back to the first case.
    // Cases still in state.pending are not seen here, which is why WriteSystemFile flushes first.
    if (!SetFilePointerEx(state.cases, start, nullptr, FILE_BEGIN)) return READSTAT_ERROR_WRITE;
    const size_t recordSize = state.record.size();
    // Whole records are read at a time: with records of 3000 bytes, 1048576 / 3000 gives 349 rows.
    // A record larger than kPiece still gets one row. The size cannot be zero, because
    // CommitDictionary refuses an empty dictionary.
    const size_t perPiece = std::max<size_t>(1, kPiece / recordSize);
    std::vector<unsigned char> piece(perPiece * recordSize);
    std::string text;
    long left = file.caseCount;
    while (left > 0) {
        const size_t rows = std::min<size_t>(perPiece, static_cast<size_t>(left));
        const size_t want = rows * recordSize;
        size_t have = 0;
        // ReadFile may deliver less than was asked, so it is repeated until the rows are complete.
        // Reading zero bytes means the file ends before caseCount cases, and that is an error. The
        // request is capped at 1 GiB to fit a DWORD.
        while (have < want) {
            DWORD read = 0;
            const DWORD ask = static_cast<DWORD>(std::min<size_t>(want - have, DWORD{1} << 30));
            if (!ReadFile(state.cases, piece.data() + have, ask, &read, nullptr) || read == 0) {
                return READSTAT_ERROR_READ;
            }
            have += read;
        }
        for (size_t row = 0; row < rows; ++row) {
            const unsigned char* record = piece.data() + row * recordSize;
            if (const auto error = readstat_begin_row(writer)) return error;
            for (size_t k = 0; k < columns.size(); ++k) {
                const SpssVariable& variable = file.variables[k];
                const unsigned char* field = record + state.offsets[k];
                readstat_error_t error;
                if (variable.type == SPSS_NUMERIC) {
                    const double value = GetDouble(field);
                    // -DBL_MAX is the mark CommitDictionary puts in a number that was not set. It
                    // and NaN are written as system-missing, while user-missing values go out as
                    // ordinary numbers that the dictionary declares missing.
                    error = value == -DBL_MAX || std::isnan(value) ? readstat_insert_missing_value(writer, columns[k])
                                                                   : readstat_insert_double_value(writer, columns[k], value);
                } else {
                    // Removes the padding spssSetValueChar added, so "abc" in a field of 8 is
                    // handed over as "abc". The copy is needed because readstat wants a terminated
                    // string and the field has no terminator.
                    text.assign(TrimTrailingBlanks(
                        std::string_view(reinterpret_cast<const char*>(field), static_cast<size_t>(variable.type))));
                    error = readstat_insert_string_value(writer, columns[k], text.c_str());
                }
                if (error) return error;
            }
            if (const auto error = readstat_end_row(writer)) return error;
        }
        left -= static_cast<long>(rows);
    }
    return READSTAT_OK;
}

// Writes the whole file into the replacement and puts it in the target's
// place. The replacement is abandoned on any failure.
int WriteSystemFile(SpssFile& file)
{
    SpssWriteState& state = *file.write;
    // WriteCases reads from the cases file alone, so the last cases, fewer than a full piece, must
    // be there before it starts.
    if (!FlushPending(state)) return SPSS_WRITE_FAILED;
    readstat_writer_t* writer = readstat_writer_init();
    if (!writer) return SPSS_NO_MEMORY;
    OutputSink sink{state.output, {}};
    readstat_set_data_writer(writer, WriteOutput);
    readstat_writer_set_compression(writer, state.compression ? READSTAT_COMPRESS_ROWS : READSTAT_COMPRESS_NONE);
    std::vector<readstat_variable_t*> columns;
    DefineVariables(writer, file, columns);
    // The number of cases is given before any row is written, so it must equal the rows WriteCases
    // then delivers.
    readstat_error_t error = readstat_begin_writing_sav(writer, &sink, file.caseCount);
    if (!error) error = WriteCases(writer, file, columns);
    if (!error) error = readstat_end_writing(writer);
    readstat_writer_free(writer);
    // The sink's error is taken over only if no earlier one is recorded, so the caller learns of
    // the first cause.
    if (sink.failed && state.error == 0) state.error = sink.error;
    // A failed sink decides the code whatever readstat made of the -1 it was given.
    int code = sink.failed ? SPSS_WRITE_FAILED : CodeOf(error);
    // WriteOutput has kept back the last bytes, fewer than kPiece. This has to come after
    // readstat_end_writing, which may still produce output, and before the commit, or the target
    // would be cut short.
    if (code == SPSS_OK && !sink.buffer.empty() && !WriteAll(state.output, sink.buffer.data(), sink.buffer.size())) {
        Failed(state);
        code = SPSS_WRITE_FAILED;
    }
    if (code != SPSS_OK) return code;
    // The handle is taken out of the state before the commit so that the destructor cannot abandon
    // a replacement that has been committed or already closed. On success it is closed here.
    const HANDLE output = state.output;
    state.output = INVALID_HANDLE_VALUE; // the commit closes it on failure
    if (!QvCommitReplacement(output, state.outputName.c_str(), state.target.c_str())) {
        Failed(state);
        return SPSS_WRITE_FAILED;
    }
    CloseHandle(output);
    return SPSS_OK;
}

// Fixes the dictionary and lays out the case record.
int CommitDictionary(SpssFile& file)
{
    SpssWriteState& state = *file.write;
    if (state.committed) return SPSS_HEADER_COMMITTED;
    if (file.variables.empty()) return SPSS_DICTIONARY_EMPTY;
    try {
        size_t size = 0;
        // Fields follow each other in the order of the variables without gaps: a number, a string
        // of 3 and another number get the offsets 0, 8 and 11, and the record is 19 bytes long.
        for (const auto& variable : file.variables) {
            state.offsets.push_back(size);
            size += FieldSize(variable);
        }
        // A case starts with every number system-missing and every string blank.
        state.blank.assign(size, ' ');
        for (size_t k = 0; k < file.variables.size(); ++k) {
            if (file.variables[k].type == SPSS_NUMERIC) PutDouble(&state.blank[state.offsets[k]], -DBL_MAX);
        }
        state.record = state.blank;
        // A flush comes once kPiece is reached, so the buffer never needs more than kPiece plus
        // one record. With that room reserved, and kept by clear(), adding a case does not
        // allocate, and spssCommitCaseRecord can do without a handler for bad_alloc.
        state.pending.reserve(kPiece + size);
    } catch (const std::bad_alloc&) {
        return SPSS_NO_MEMORY;
    }
    // Set last, so the case calls are let in only when the whole layout exists.
    state.committed = true;
    return SPSS_OK;
}

} // namespace

} // namespace qvplatform

using namespace qvplatform;

// Prepares the target's replacement and the cases file, then registers the handle. The state owns
// each resource as soon as it exists, so a return in between cleans up through the destructor.
QV_EXTERN_C int spssOpenWriteU8(const char* path, int* handle)
{
    if (!path || !handle) return SPSS_BAD_BUFFER;
    std::unique_ptr<SpssFile> file;
    try {
        file = std::make_unique<SpssFile>();
        file->writing = true;
        file->write = std::make_unique<SpssWriteState>();
    } catch (const std::bad_alloc&) {
        return SPSS_NO_MEMORY;
    }
    SpssWriteState& state = *file->write;
    state.target = FromUtf8(path);
    // A target that is read-only or in use is refused now, with the
    // system's error left for the caller, as every other writer refuses
    // it; it is never replaced behind its holder's back at the close.
    if (GetFileAttributesW(state.target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // Opened merely as a test and closed at once. OPEN_EXISTING neither creates nor empties
        // the file, so its contents stay.
        HANDLE existing = CreateFileW(state.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (existing == INVALID_HANDLE_VALUE) return SPSS_OPEN_FAILED;
        CloseHandle(existing);
    }
    WCHAR name[MAX_PATH * 4];
    state.output = QvCreateDocumentReplacement(state.target.c_str(), 0, name, MAX_PATH * 4);
    if (state.output == INVALID_HANDLE_VALUE) return SPSS_OPEN_FAILED;
    state.outputName = name;
    WCHAR folder[MAX_PATH];
    WCHAR casesName[MAX_PATH];
    // With 0 as the number, GetTempFileNameW also creates the file. That is why it is opened with
    // OPEN_EXISTING below, and why its name is stored before the opening can fail.
    if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, u"sav", 0, casesName) == 0) {
        return SPSS_OPEN_FAILED;
    }
    state.casesName = casesName;
    // The share mode 0 keeps others from opening the cases while they wait, and the temporary
    // attribute asks Windows to hold them in memory where it can.
    state.cases = CreateFileW(casesName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (state.cases == INVALID_HANDLE_VALUE) return SPSS_OPEN_FAILED;
    // The lock is taken only now because no other call can reach the file before it has a handle.
    std::lock_guard guard(SpssMutex());
    return AddSpssFile(std::move(file), handle);
}

// Writes the file and ends the handle. The lock covers just the removal of the handle, so a long
// write does not hold up calls on other handles, and no other call can find this file any more.
QV_EXTERN_C int spssCloseWrite(int handle)
{
    std::unique_ptr<SpssFile> file;
    {
        std::lock_guard guard(SpssMutex());
        SpssFile* found;
        if (const int code = FindWriting(handle, found)) return code;
        file = TakeSpssFile(handle);
    }
    // The handle is gone whatever happens below; the state's destructor
    // abandons what was not committed, after which the error of the write
    // that failed is put back for the caller.
    SpssWriteState& state = *file->write;
    // This result stands when an earlier flush of cases failed: cases are missing then, so no
    // system file is written.
    int code = SPSS_WRITE_FAILED;
    if (!state.failed) {
        try {
            // A header not yet committed is committed now, with no cases.
            code = state.committed ? SPSS_OK : CommitDictionary(*file);
            if (code == SPSS_OK) code = WriteSystemFile(*file);
        } catch (const std::bad_alloc&) {
            code = SPSS_NO_MEMORY;
        }
    }
    // Copied before the reset because the state goes away with the file, and the clean-up's own
    // system calls may change the last error.
    const DWORD error = state.error;
    file.reset();
    if (code != SPSS_OK && error != 0) SetLastError(error);
    return code;
}

QV_EXTERN_C int spssAbandonWrite(int handle)
{
    // Declared before the guard and so destroyed after it: the lock is released first, and the
    // files are closed and deleted outside it.
    std::unique_ptr<SpssFile> file;
    std::lock_guard guard(SpssMutex());
    SpssFile* found;
    if (const int code = FindWriting(handle, found)) return code;
    // The state's destructor drops the replacement and the cases file.
    file = TakeSpssFile(handle);
    return SPSS_OK;
}

QV_EXTERN_C int spssSetCompression(int handle, int compression)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    if (const int code = FindWriting(handle, file)) return code;
    if (file->write->committed) return SPSS_HEADER_COMMITTED;
    // 1 makes WriteSystemFile choose readstat's row compression and 0 none. Other values leave the
    // setting as it was.
    if (compression != 0 && compression != 1) return SPSS_BAD_COMPRESSION;
    file->write->compression = compression;
    return SPSS_OK;
}

// Adds a variable at the end of the dictionary, so the order of these calls is the order of the
// columns. The type is SPSS_NUMERIC or the width of a string in bytes.
QV_EXTERN_C int spssSetVarName(int handle, const char* name, int type)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    if (const int code = FindWriting(handle, file)) return code;
    if (file->write->committed) return SPSS_HEADER_COMMITTED;
    if (!name || CheckSpssName(name) != SPSS_OK) return SPSS_BAD_VARNAME;
    if (FindSpssVariable(*file, name) >= 0) return SPSS_DUPLICATE_VAR;
    if (type < 0 || type > SPSS_MAX_LONGSTRING) return SPSS_BAD_VARTYPE;
    try {
        SpssVariable variable;
        variable.name = name;
        variable.type = type;
        if (type == SPSS_NUMERIC) {
            variable.print = {SPSS_FMT_F, 8, 2};
            variable.alignment = SPSS_ALIGN_RIGHT;
            variable.columnWidth = 8;
            variable.measure = SPSS_MLVL_SCALE;
        } else {
            // The format takes the full width but the display column stops at 255: a string of 300
            // gets a print width of 300 and a column width of 255.
            variable.print = {SPSS_FMT_A, type, 0};
            variable.alignment = SPSS_ALIGN_LEFT;
            variable.columnWidth = std::min(type, 255);
            variable.measure = SPSS_MLVL_NOMINAL;
        }
        variable.write = variable.print;
        file->variables.push_back(std::move(variable));
    } catch (const std::bad_alloc&) {
        return SPSS_NO_MEMORY;
    }
    return SPSS_OK;
}

QV_EXTERN_C int spssSetVarLabel(int handle, const char* name, const char* label)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    SpssVariable* variable;
    if (const int code = FindDictionaryVariable(handle, name, file, variable)) return code;
    // A null label removes the one set before, and a longer one is cut to SPSS_MAX_VARLABEL rather
    // than refused.
    variable->label = label ? CutUtf8(label, SPSS_MAX_VARLABEL) : std::string();
    return SPSS_OK;
}

namespace {

// Shared by the print and the write format, which differ in the member they set and the error they
// return. The format is fitted to the variable's type in a local first, so a refused one leaves
// the variable as it was.
int SetFormat(int handle, const char* name, bool print, int type, int decimals, int width)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    SpssVariable* variable;
    if (const int code = FindDictionaryVariable(handle, name, file, variable)) return code;
    SpssFormat format;
    if (!FitSpssFormat(type, decimals, width, variable->type, format)) {
        return print ? SPSS_BAD_PRINT_FORMAT : SPSS_BAD_WRITE_FORMAT;
    }
    (print ? variable->print : variable->write) = format;
    return SPSS_OK;
}

// The pointer to member lets one body serve alignment, column width and measure level. Both limits
// are allowed values, and a value outside them changes nothing.
int SetAttribute(int handle, const char* name, int SpssVariable::*field, int value, int lowest, int highest)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    SpssVariable* variable;
    if (const int code = FindDictionaryVariable(handle, name, file, variable)) return code;
    if (value < lowest || value > highest) return SPSS_BAD_ATTRIBUTE;
    variable->*field = value;
    return SPSS_OK;
}

} // namespace

QV_EXTERN_C int spssSetVarPrintFormat(int handle, const char* name, int type, int decimals, int width)
{
    return SetFormat(handle, name, true, type, decimals, width);
}

QV_EXTERN_C int spssSetVarWriteFormat(int handle, const char* name, int type, int decimals, int width)
{
    return SetFormat(handle, name, false, type, decimals, width);
}

QV_EXTERN_C int spssSetVarAlignment(int handle, const char* name, int alignment)
{
    // The check is a plain range, so it relies on SPSS_ALIGN_LEFT being the lowest of the
    // alignment constants and SPSS_ALIGN_CENTER the highest.
    return SetAttribute(handle, name, &SpssVariable::alignment, alignment, SPSS_ALIGN_LEFT, SPSS_ALIGN_CENTER);
}

QV_EXTERN_C int spssSetVarColumnWidth(int handle, const char* name, int width)
{
    return SetAttribute(handle, name, &SpssVariable::columnWidth, width, 0, SPSS_MAX_LONGSTRING);
}

QV_EXTERN_C int spssSetVarMeasureLevel(int handle, const char* name, int level)
{
    return SetAttribute(handle, name, &SpssVariable::measure, level, SPSS_MLVL_NOMINAL, SPSS_MLVL_SCALE);
}

QV_EXTERN_C int spssSetVarNValueLabel(int handle, const char* name, double value, const char* label)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    SpssVariable* variable;
    if (const int code = FindDictionaryVariable(handle, name, file, variable)) return code;
    if (variable->type != SPSS_NUMERIC) return SPSS_NUMERIC_EXPECTED;
    // NaN equals nothing, itself included, so the search below would never find it and every call
    // would add another label.
    if (std::isnan(value)) return SPSS_BAD_BUFFER;
    std::string text = label ? CutUtf8(label, SPSS_MAX_VALUELABEL) : std::string();
    try {
        // A value has one label at most: labelling 1 as "No" and later as "Yes" leaves the single
        // pair 1, "Yes".
        for (auto& pair : variable->numericLabels) {
            if (pair.value == value) {
                pair.label = std::move(text);
                return SPSS_OK;
            }
        }
        variable->numericLabels.push_back({value, std::move(text)});
    } catch (const std::bad_alloc&) {
        return SPSS_NO_MEMORY;
    }
    return SPSS_OK;
}

QV_EXTERN_C int spssSetVarCValueLabel(int handle, const char* name, const char* value, const char* label)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    SpssVariable* variable;
    if (const int code = FindDictionaryVariable(handle, name, file, variable)) return code;
    if (variable->type == SPSS_NUMERIC) return SPSS_STRING_EXPECTED;
    // readstat records the labels of a string wider than 8 bytes under a
    // width that is not the variable's, which readers then drop or take for
    // other records: such labels are refused rather than written wrong.
    if (variable->type > 8) return SPSS_LONG_STRING_LABEL;
    // The key is cut to the variable's width and loses its trailing blanks, as the values do in
    // WriteCases. In a string of 2, "abc" becomes "ab", and "a " and "a" are the same key.
    std::string key(TrimTrailingBlanks(CutUtf8(value ? value : "", static_cast<size_t>(variable->type))));
    std::string text = label ? CutUtf8(label, SPSS_MAX_VALUELABEL) : std::string();
    try {
        for (auto& pair : variable->stringLabels) {
            if (pair.value == key) {
                pair.label = std::move(text);
                return SPSS_OK;
            }
        }
        variable->stringLabels.push_back({std::move(key), std::move(text)});
    } catch (const std::bad_alloc&) {
        return SPSS_NO_MEMORY;
    }
    return SPSS_OK;
}

// Replaces the earlier missing values. For a range with an extra value, such as 90 to 99 and -1,
// first is 90, second 99 and third -1.
QV_EXTERN_C int spssSetVarNMissingValues(int handle, const char* name, int format, double first, double second,
                                         double third)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    SpssVariable* variable;
    if (const int code = FindDictionaryVariable(handle, name, file, variable)) return code;
    if (variable->type != SPSS_NUMERIC) return SPSS_NUMERIC_EXPECTED;
    const bool range = format == SPSS_MISS_RANGE || format == SPSS_MISS_RANGEANDVAL;
    // A range whose ends are equal is accepted; one whose low end lies above the high end is not.
    if (!(range || (format >= SPSS_NO_MISSVAL && format <= SPSS_THREE_MISSVAL)) || (range && first > second)) {
        return SPSS_BAD_MISSING_FORMAT;
    }
    variable->missing.format = format;
    // All three are stored whatever the format, and DefineVariables reads just those the format
    // covers.
    variable->missing.values[0] = first;
    variable->missing.values[1] = second;
    variable->missing.values[2] = third;
    return SPSS_OK;
}

QV_EXTERN_C int spssSetVarCMissingValues(int handle, const char* name, int format, const char* first,
                                         const char* second, const char* third)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    SpssVariable* variable;
    if (const int code = FindDictionaryVariable(handle, name, file, variable)) return code;
    if (variable->type == SPSS_NUMERIC) return SPSS_STRING_EXPECTED;
    if (format < SPSS_NO_MISSVAL || format > SPSS_THREE_MISSVAL) return SPSS_BAD_MISSING_FORMAT;
    const char* texts[3] = {first, second, third};
    // The texts the format calls for are checked before anything is stored, so a null among them
    // leaves the old missing values in place.
    for (int k = 0; k < format; ++k) {
        if (!texts[k]) return SPSS_BAD_BUFFER;
    }
    // Missing texts hold at most 8 bytes: a string of 20 gets 8, a string of 3 gets 3.
    const size_t room = std::min<size_t>(static_cast<size_t>(variable->type), 8);
    variable->missing.format = format;
    for (int k = 0; k < 3; ++k) {
        // Texts beyond the count are emptied, so none from an earlier call with a higher count
        // stays behind.
        variable->missing.texts[k] = k < format ? std::string(TrimTrailingBlanks(CutUtf8(texts[k], room))) : std::string();
    }
    return SPSS_OK;
}

// Divides the calls on a handle: from here on the dictionary calls return SPSS_HEADER_COMMITTED
// and the case calls are accepted. A second commit is refused with the same code.
QV_EXTERN_C int spssCommitHeader(int handle)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    if (const int code = FindWriting(handle, file)) return code;
    return CommitDictionary(*file);
}

namespace {

int FindCaseVariable(int handle, double varHandle, SpssFile*& file, size_t& index)
{
    if (const int code = FindWriting(handle, file)) return code;
    // The record and its offsets do not exist before the commit, so setting a value earlier has to
    // be refused.
    if (!file->write->committed) return SPSS_HEADER_NOT_COMMITTED;
    const int found = SpssVariableIndex(*file, varHandle);
    if (found < 0) return SPSS_BAD_VARHANDLE;
    index = static_cast<size_t>(found);
    return SPSS_OK;
}

} // namespace

// Sets the number in the current case, where a second call replaces the first. NaN and -DBL_MAX
// are accepted and come out as system-missing.
QV_EXTERN_C int spssSetValueNumeric(int handle, double varHandle, double value)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    size_t index;
    if (const int code = FindCaseVariable(handle, varHandle, file, index)) return code;
    if (file->variables[index].type != SPSS_NUMERIC) return SPSS_NUMERIC_EXPECTED;
    PutDouble(&file->write->record[file->write->offsets[index]], value);
    return SPSS_OK;
}

QV_EXTERN_C int spssSetValueChar(int handle, double varHandle, const char* value)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    size_t index;
    if (const int code = FindCaseVariable(handle, varHandle, file, index)) return code;
    const SpssVariable& variable = file->variables[index];
    if (variable.type == SPSS_NUMERIC) return SPSS_STRING_EXPECTED;
    const size_t width = static_cast<size_t>(variable.type);
    // The cut keeps the text within the field, so the copy stays inside it and width - text.size()
    // below cannot wrap. A null value counts as an empty text.
    const std::string text = CutUtf8(value ? value : "", width);
    unsigned char* field = &file->write->record[file->write->offsets[index]];
    memcpy(field, text.data(), text.size());
    // Blanks fill the rest so that nothing of a longer text set earlier in this case remains: "ab"
    // in a field of 5 is followed by three blanks.
    memset(field + text.size(), ' ', width - text.size());
    return SPSS_OK;
}

QV_EXTERN_C int spssCommitCaseRecord(int handle)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file;
    if (const int code = FindWriting(handle, file)) return code;
    SpssWriteState& state = *file->write;
    if (!state.committed) return SPSS_HEADER_NOT_COMMITTED;
    // Once a flush has failed, cases are missing from the file, so further ones are refused and
    // spssCloseWrite will not write the target either.
    if (state.failed) return SPSS_WRITE_FAILED;
    state.pending.insert(state.pending.end(), state.record.begin(), state.record.end());
    // Starts the next case from blank, so a variable not set in it is missing or blank and does
    // not repeat this case's value.
    state.record = state.blank;
    ++file->caseCount;
    if (state.pending.size() >= kPiece && !FlushPending(state)) {
        state.failed = true;
        // Puts back the recorded error, the first one that occurred, for the caller to ask for.
        SetLastError(state.error);
        return SPSS_WRITE_FAILED;
    }
    return SPSS_OK;
}
