// The reading calls: spssOpenReadU8 parses the whole file with libreadstat
// through I/O handlers over the layer's file calls, and the case calls step
// through the columns that it kept.
#include "platform/spssio/spss_read.h"

#include <readstat.h>

#include <cfloat>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/files.h"

namespace qvplatform {

namespace {

// The values kept in memory may take at most this much: past it a file is
// refused as too large rather than let the process run out of memory.
constexpr uint64_t kMaxKeptBytes = uint64_t{8} << 30;
// Labels are at most 255 bytes in the file; after conversion from a code
// page they may grow, but not past this.
constexpr size_t kMaxLabelBytes = 1024;

// A file read through the layer's calls, in pieces of kPiece bytes: the
// parser asks for a few bytes at a time.
class SpssFileSource final : public SpssSource {
public:
    explicit SpssFileSource(HANDLE file) : file_(file), buffer_(kPiece) {}
    bool Read(void* buffer, size_t bytes, size_t& got) override;
    bool Seek(int64_t offset, int whence, int64_t& position) override;
    bool Failed() const override { return failed_; }

private:
    static constexpr size_t kPiece = 256 * 1024;
    HANDLE file_;
    std::vector<unsigned char> buffer_;
    int64_t bufferStart_ = 0; // file offset of buffer_[0]
    size_t bufferLength_ = 0;
    size_t bufferAt_ = 0;
    bool failed_ = false;
};

bool SpssFileSource::Read(void* buffer, size_t bytes, size_t& got)
{
    got = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (got < bytes) {
        if (bufferAt_ == bufferLength_) {
            bufferStart_ += static_cast<int64_t>(bufferLength_);
            bufferLength_ = bufferAt_ = 0;
            DWORD read = 0;
            if (!ReadFile(file_, buffer_.data(), static_cast<DWORD>(kPiece), &read, nullptr)) {
                failed_ = true;
                return false;
            }
            if (read == 0) break;
            bufferLength_ = read;
        }
        const size_t take = std::min(bytes - got, bufferLength_ - bufferAt_);
        memcpy(out + got, buffer_.data() + bufferAt_, take);
        bufferAt_ += take;
        got += take;
    }
    return true;
}

bool SpssFileSource::Seek(int64_t offset, int whence, int64_t& position)
{
    int64_t target = offset;
    if (whence == 1) {
        target = bufferStart_ + static_cast<int64_t>(bufferAt_) + offset;
    } else if (whence == 2) {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(file_, &size)) {
            failed_ = true;
            return false;
        }
        target = size.QuadPart + offset;
    }
    if (target < 0) return false;
    if (target >= bufferStart_ && target <= bufferStart_ + static_cast<int64_t>(bufferLength_)) {
        bufferAt_ = static_cast<size_t>(target - bufferStart_);
    } else {
        LARGE_INTEGER distance;
        distance.QuadPart = target;
        if (!SetFilePointerEx(file_, distance, nullptr, FILE_BEGIN)) {
            failed_ = true;
            return false;
        }
        bufferStart_ = target;
        bufferLength_ = bufferAt_ = 0;
    }
    position = target;
    return true;
}

// What the parser's handlers build while readstat walks the file.
struct ParseState {
    SpssFile* file;
    std::vector<std::string> labelSets; // per variable: its value-label set, or empty
    std::map<std::string, std::vector<SpssNumericLabel>> numericSets;
    std::map<std::string, std::vector<SpssStringLabel>> stringSets;
    int64_t declaredRows = -1;
    // The header's count of 8-byte pieces in a case; -1 when it gives none.
    int64_t declaredPieces = -1;
    int64_t fileSize = 0;
    bool littleEndian = true;
    uint64_t keptBytes = 0;
    int failure = SPSS_OK; // why a handler stopped the parse
};

std::string CleanText(const char* text, size_t limit)
{
    return text ? CutUtf8(TrimTrailingBlanks(text), limit) : std::string();
}

int AlignmentOf(readstat_alignment_t alignment, bool numeric)
{
    switch (alignment) {
    case READSTAT_ALIGNMENT_LEFT: return SPSS_ALIGN_LEFT;
    case READSTAT_ALIGNMENT_CENTER: return SPSS_ALIGN_CENTER;
    case READSTAT_ALIGNMENT_RIGHT: return SPSS_ALIGN_RIGHT;
    default: return numeric ? SPSS_ALIGN_RIGHT : SPSS_ALIGN_LEFT;
    }
}

// readstat hands single missing values as ranges from a value to itself;
// the file's own form has up to three values, or one range and one value.
void ReadMissing(readstat_variable_t* source, SpssVariable& variable)
{
    const int count = readstat_variable_get_missing_ranges_count(source);
    std::vector<double> singles;
    std::vector<std::string> texts;
    std::vector<std::pair<double, double>> ranges;
    for (int k = 0; k < count; ++k) {
        const readstat_value_t lo = readstat_variable_get_missing_range_lo(source, k);
        const readstat_value_t hi = readstat_variable_get_missing_range_hi(source, k);
        if (variable.type != SPSS_NUMERIC) {
            if (readstat_value_type(lo) == READSTAT_TYPE_STRING) {
                texts.push_back(CleanText(readstat_string_value(lo), 8));
            }
            continue;
        }
        const double low = readstat_double_value(lo);
        const double high = readstat_double_value(hi);
        if (low == high) {
            singles.push_back(low);
        } else {
            ranges.emplace_back(low, high);
        }
    }
    SpssMissing& missing = variable.missing;
    if (variable.type != SPSS_NUMERIC) {
        missing.format = static_cast<int>(std::min<size_t>(texts.size(), 3));
        for (int k = 0; k < missing.format; ++k) missing.texts[k] = texts[static_cast<size_t>(k)];
    } else if (!ranges.empty()) {
        missing.format = singles.empty() ? SPSS_MISS_RANGE : SPSS_MISS_RANGEANDVAL;
        missing.values[0] = ranges[0].first;
        missing.values[1] = ranges[0].second;
        if (!singles.empty()) missing.values[2] = singles[0];
    } else {
        missing.format = static_cast<int>(std::min<size_t>(singles.size(), 3));
        for (int k = 0; k < missing.format; ++k) missing.values[k] = singles[static_cast<size_t>(k)];
    }
}

int OnMetadata(readstat_metadata_t* metadata, void* context)
{
    auto& state = *static_cast<ParseState*>(context);
    state.declaredRows = readstat_get_row_count(metadata);
    return READSTAT_HANDLER_OK;
}

int OnVariable(int, readstat_variable_t* source, const char* labelSet, void* context)
{
    auto& state = *static_cast<ParseState*>(context);
    try {
        SpssVariable variable;
        variable.name = CutUtf8(readstat_variable_get_name(source) ? readstat_variable_get_name(source) : "",
                                SPSS_MAX_VARNAME);
        const bool numeric = readstat_variable_get_type_class(source) == READSTAT_TYPE_CLASS_NUMERIC;
        if (!numeric) {
            const size_t width = readstat_variable_get_storage_width(source);
            variable.type = static_cast<int>(std::clamp<size_t>(width, 1, SPSS_MAX_LONGSTRING));
        }
        variable.label = CleanText(readstat_variable_get_label(source), kMaxLabelBytes);
        const char* format = readstat_variable_get_format(source);
        if (!format || !ParseSpssFormat(format, variable.print) || !SpssFormatFits(variable.print, variable.type)) {
            variable.print = numeric ? SpssFormat{SPSS_FMT_F, 8, 2} : SpssFormat{SPSS_FMT_A, variable.type, 0};
        } else if (!numeric) {
            // readstat gives a short string's storage in whole 8-byte pieces;
            // its width is the one that its format shows.
            const int shown = variable.print.type == SPSS_FMT_AHEX ? variable.print.width / 2 : variable.print.width;
            if (shown >= 1 && shown <= variable.type) variable.type = shown;
            variable.print.width = variable.print.type == SPSS_FMT_AHEX ? 2 * variable.type : variable.type;
        }
        variable.write = variable.print;
        variable.alignment = AlignmentOf(readstat_variable_get_alignment(source), numeric);
        const int display = readstat_variable_get_display_width(source);
        variable.columnWidth = display > 0 ? display : variable.print.width;
        variable.measure = static_cast<int>(readstat_variable_get_measure(source));
        if (variable.measure < SPSS_MLVL_UNKNOWN || variable.measure > SPSS_MLVL_SCALE) {
            variable.measure = SPSS_MLVL_UNKNOWN;
        }
        ReadMissing(source, variable);
        state.file->variables.push_back(std::move(variable));
        state.labelSets.emplace_back(labelSet ? labelSet : "");
    } catch (const std::bad_alloc&) {
        state.failure = SPSS_NO_MEMORY;
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

// Room for a column's values, once, from the count the file declares: no
// more than the file can hold (a value takes at least one byte of it in
// the compressed form, eight in the plain one), so that a count that lies
// costs nothing.
void ReserveColumn(ParseState& state, SpssVariable& variable)
{
    if (state.declaredRows <= 0 || state.file->variables.empty()) return;
    const int64_t bound = state.fileSize / static_cast<int64_t>(state.file->variables.size());
    variable.numbers.reserve(static_cast<size_t>(std::min(state.declaredRows, std::max<int64_t>(bound, 0))));
}

int OnValue(int row, readstat_variable_t* source, readstat_value_t value, void* context)
{
    auto& state = *static_cast<ParseState*>(context);
    const int index = readstat_variable_get_index(source);
    if (index < 0 || static_cast<size_t>(index) >= state.file->variables.size()) {
        state.failure = SPSS_BAD_FILE;
        return READSTAT_HANDLER_ABORT;
    }
    SpssVariable& variable = state.file->variables[static_cast<size_t>(index)];
    const bool numeric = variable.type == SPSS_NUMERIC;
    const size_t have = numeric ? variable.numbers.size() : variable.texts.size();
    // Rows come in order, every variable once in each; a file that says it
    // holds fewer rows than it gives is damaged.
    if (row < 0 || static_cast<size_t>(row) != have ||
        (state.declaredRows >= 0 && static_cast<int64_t>(row) >= state.declaredRows)) {
        state.failure = SPSS_BAD_FILE;
        return READSTAT_HANDLER_ABORT;
    }
    try {
        if (numeric) {
            // The one path that runs for nearly every value: readstat's
            // numbers in a system file are doubles, read from the value
            // itself rather than through its accessor calls.
            double number;
            if (value.type == READSTAT_TYPE_DOUBLE) {
                number = value.is_system_missing ? -DBL_MAX : value.v.double_value;
            } else if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_NUMERIC) {
                number = readstat_value_is_system_missing(value) ? -DBL_MAX : readstat_double_value(value);
            } else {
                state.failure = SPSS_BAD_FILE;
                return READSTAT_HANDLER_ABORT;
            }
            if (variable.numbers.empty()) ReserveColumn(state, variable);
            variable.numbers.push_back(number);
            state.keptBytes += sizeof(double);
        } else {
            const char* text = readstat_value_type(value) == READSTAT_TYPE_STRING ? readstat_string_value(value)
                                                                                   : nullptr;
            variable.texts.push_back(CleanText(text, static_cast<size_t>(variable.type)));
            state.keptBytes += sizeof(std::string) + variable.texts.back().size();
        }
    } catch (const std::bad_alloc&) {
        state.failure = SPSS_NO_MEMORY;
        return READSTAT_HANDLER_ABORT;
    }
    if (state.keptBytes > kMaxKeptBytes) {
        state.failure = SPSS_NO_MEMORY;
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

int OnValueLabel(const char* set, readstat_value_t value, const char* label, void* context)
{
    auto& state = *static_cast<ParseState*>(context);
    if (!set) return READSTAT_HANDLER_OK;
    try {
        std::string text = CleanText(label, kMaxLabelBytes);
        if (readstat_value_type(value) == READSTAT_TYPE_STRING) {
            state.stringSets[set].push_back({CleanText(readstat_string_value(value), SPSS_MAX_LONGSTRING),
                                             std::move(text)});
        } else if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_NUMERIC && !value.is_tagged_missing) {
            state.numericSets[set].push_back({readstat_double_value(value), std::move(text)});
        }
    } catch (const std::bad_alloc&) {
        state.failure = SPSS_NO_MEMORY;
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

int OnOpen(const char*, void*)
{
    return 0;
}

int OnClose(void*)
{
    return 0;
}

readstat_off_t OnSeek(readstat_off_t offset, readstat_io_flags_t whence, void* context)
{
    int64_t position = 0;
    const int from = whence == READSTAT_SEEK_SET ? 0 : whence == READSTAT_SEEK_CUR ? 1 : 2;
    if (!static_cast<SpssSource*>(context)->Seek(offset, from, position)) return -1;
    return static_cast<readstat_off_t>(position);
}

ssize_t OnRead(void* buffer, size_t bytes, void* context)
{
    size_t got = 0;
    if (!static_cast<SpssSource*>(context)->Read(buffer, bytes, got)) return -1;
    return static_cast<ssize_t>(got);
}

readstat_error_t OnUpdate(long, readstat_progress_handler, void*, void*)
{
    return READSTAT_OK;
}

// readstat (1.1.8) reads the display record of a system file for the
// measurement levels and column widths but hands out no alignments; they
// are taken from that record here. The dictionary was parsed whole already,
// so anything unexpected only leaves the alignments of the types.
class DictionaryWalk {
public:
    DictionaryWalk(SpssSource& source, bool little) : source_(source), little_(little) {}
    bool Skip(int64_t bytes)
    {
        int64_t position;
        return bytes >= 0 && source_.Seek(bytes, 1, position);
    }
    bool Int(int32_t& value)
    {
        unsigned char bytes[4];
        size_t got = 0;
        if (!source_.Read(bytes, 4, got) || got != 4) return false;
        uint32_t bits = 0;
        for (int k = 0; k < 4; ++k) bits |= uint32_t{bytes[little_ ? k : 3 - k]} << (8 * k);
        value = static_cast<int32_t>(bits);
        return true;
    }

private:
    SpssSource& source_;
    bool little_;
};

// Past one record of the dictionary whose type was read, a variable (2),
// value labels with the variables they belong to (3) or document lines
// (6); false when it cannot be (cut short, or another type).
bool SkipRecord(DictionaryWalk& walk, SpssSource& source, int32_t type)
{
    int32_t a, b, c;
    switch (type) {
    case 2: { // variable: type, has label, missing count, formats, name
        int32_t hasLabel, missing;
        if (!walk.Int(a) || !walk.Int(hasLabel) || !walk.Int(missing) || !walk.Skip(16)) return false;
        if (hasLabel == 1) {
            if (!walk.Int(b) || b < 0 || !walk.Skip((static_cast<int64_t>(b) + 3) / 4 * 4)) return false;
        }
        return walk.Skip(8 * static_cast<int64_t>(std::abs(missing)));
    }
    case 3: { // value labels, then the variables they belong to
        if (!walk.Int(a) || a < 0) return false;
        for (int32_t k = 0; k < a; ++k) {
            unsigned char length[1];
            size_t got = 0;
            if (!walk.Skip(8) || !source.Read(length, 1, got) || got != 1) return false;
            if (!walk.Skip((int64_t{length[0]} + 1 + 7) / 8 * 8 - 1)) return false;
        }
        return walk.Int(b) && b == 4 && walk.Int(c) && c >= 0 && walk.Skip(4 * static_cast<int64_t>(c));
    }
    case 6: // document lines of 80 bytes
        return walk.Int(a) && a >= 0 && walk.Skip(80 * static_cast<int64_t>(a));
    default: return false;
    }
}

// Where the data area begins: past the dictionary's end record (999 and
// a filler). False when the dictionary cannot be walked to its end.
bool FindDataStart(SpssSource& source, bool little, int64_t& start)
{
    if (!source.Seek(176, 0, start)) return false;
    DictionaryWalk walk(source, little);
    for (int records = 0; records < 1000000; ++records) {
        int32_t type;
        if (!walk.Int(type)) return false;
        if (type == 999) {
            int32_t filler;
            return walk.Int(filler) && source.Seek(0, 1, start);
        }
        if (type == 7) { // extension: subtype, size of an element, count
            int32_t subtype, size, count;
            if (!walk.Int(subtype) || !walk.Int(size) || !walk.Int(count) || size < 0 || count < 0 ||
                !walk.Skip(static_cast<int64_t>(size) * count))
                return false;
        } else if (!SkipRecord(walk, source, type)) {
            return false;
        }
    }
    return false;
}

// The file's bytes with the header's case count given: for a plain file
// whose writer did not know its count (-1), the count its data area holds.
class CountedSource final : public SpssSource {
public:
    CountedSource(SpssSource& inner, int32_t cases, bool little) : inner_(inner)
    {
        for (int k = 0; k < 4; ++k)
            count_[little ? k : 3 - k] = static_cast<unsigned char>(static_cast<uint32_t>(cases) >> (8 * k));
    }
    bool Read(void* buffer, size_t bytes, size_t& got) override
    {
        if (!inner_.Read(buffer, bytes, got)) return false;
        auto* out = static_cast<unsigned char*>(buffer);
        for (int64_t k = 0; k < 4; ++k) {
            const int64_t at = kCountOffset + k - position_;
            if (at >= 0 && at < static_cast<int64_t>(got)) out[at] = count_[k];
        }
        position_ += static_cast<int64_t>(got);
        return true;
    }
    bool Seek(int64_t offset, int whence, int64_t& position) override
    {
        if (!inner_.Seek(offset, whence, position)) return false;
        position_ = position;
        return true;
    }
    bool Failed() const override { return inner_.Failed(); }

private:
    static constexpr int64_t kCountOffset = 80;
    SpssSource& inner_;
    unsigned char count_[4] = {};
    int64_t position_ = 0;
};

void ReadAlignments(SpssSource& source, ParseState& state)
{
    int64_t position;
    if (!source.Seek(176, 0, position)) return;
    DictionaryWalk walk(source, state.littleEndian);
    // Records until the end of the dictionary; a file has far fewer.
    for (int records = 0; records < 1000000; ++records) {
        int32_t type;
        if (!walk.Int(type)) return;
        int32_t a, b, c;
        switch (type) {
        case 2:
        case 3:
        case 6:
            if (!SkipRecord(walk, source, type)) return;
            break;
        case 7: { // extension: subtype, size of an element, count
            if (!walk.Int(a) || !walk.Int(b) || !walk.Int(c) || b < 0 || c < 0) return;
            if (a != 11 || b != 4) {
                if (!walk.Skip(static_cast<int64_t>(b) * c)) return;
                break;
            }
            // Sets of (measure, width, alignment), or of (measure,
            // alignment) in old files, one for each variable of the file,
            // where a string past 255 bytes counts once for each part of
            // 252 bytes.
            int64_t parts = 0;
            for (const auto& variable : state.file->variables) {
                parts += variable.type > 255 ? (variable.type + 251) / 252 : 1;
            }
            const int fields = parts > 0 && c == 3 * parts ? 3 : parts > 0 && c == 2 * parts ? 2 : 0;
            if (fields == 0) return;
            std::vector<int32_t> sets(static_cast<size_t>(c));
            for (auto& value : sets) {
                if (!walk.Int(value)) return;
            }
            size_t set = 0;
            for (auto& variable : state.file->variables) {
                const int32_t alignment = sets[set * static_cast<size_t>(fields) + static_cast<size_t>(fields) - 1];
                if (alignment >= SPSS_ALIGN_LEFT && alignment <= SPSS_ALIGN_CENTER) variable.alignment = alignment;
                set += variable.type > 255 ? static_cast<size_t>((variable.type + 251) / 252) : 1;
            }
            return;
        }
        default: // 999 ends the dictionary; anything else is not ours to read
            return;
        }
    }
}

// Joins the value-label sets to their variables and checks that every
// column holds every row.
int FinishFile(ParseState& state)
{
    SpssFile& file = *state.file;
    size_t rows = 0;
    for (const auto& variable : file.variables) {
        rows = std::max(rows, variable.type == SPSS_NUMERIC ? variable.numbers.size() : variable.texts.size());
    }
    if (state.declaredRows >= 0 && static_cast<int64_t>(rows) != state.declaredRows) return SPSS_BAD_FILE;
    if (state.declaredPieces >= 0) {
        // A string of up to 255 bytes takes whole 8-byte pieces; a longer
        // one is split into parts of 252 bytes that take 32 pieces each.
        int64_t pieces = 0;
        for (const auto& variable : file.variables) {
            const int64_t width = variable.type;
            if (width == SPSS_NUMERIC) {
                pieces += 1;
            } else if (width <= 255) {
                pieces += (width + 7) / 8;
            } else {
                const int64_t parts = (width + 251) / 252;
                pieces += (parts - 1) * 32 + (width - 252 * (parts - 1) + 7) / 8;
            }
        }
        if (pieces != state.declaredPieces) return SPSS_BAD_FILE;
    }
    for (size_t k = 0; k < file.variables.size(); ++k) {
        SpssVariable& variable = file.variables[k];
        if ((variable.type == SPSS_NUMERIC ? variable.numbers.size() : variable.texts.size()) != rows) {
            return SPSS_BAD_FILE;
        }
        const std::string& set = state.labelSets[k];
        if (set.empty()) continue;
        if (variable.type == SPSS_NUMERIC) {
            if (const auto found = state.numericSets.find(set); found != state.numericSets.end()) {
                variable.numericLabels = found->second;
            }
        } else if (const auto found = state.stringSets.find(set); found != state.stringSets.end()) {
            for (const auto& pair : found->second) {
                variable.stringLabels.push_back({CutUtf8(pair.value, static_cast<size_t>(variable.type)), pair.label});
            }
        }
    }
    file.caseCount = static_cast<long>(rows);
    return SPSS_OK;
}

} // namespace

bool SpssMemorySource::Read(void* buffer, size_t bytes, size_t& got)
{
    got = position_ < bytes_.size() ? std::min(bytes, bytes_.size() - position_) : 0;
    if (got > 0) memcpy(buffer, bytes_.data() + position_, got);
    position_ += got;
    return true;
}

bool SpssMemorySource::Seek(int64_t offset, int whence, int64_t& position)
{
    const int64_t base = whence == 0 ? 0 : whence == 1 ? static_cast<int64_t>(position_)
                                                       : static_cast<int64_t>(bytes_.size());
    if ((offset < 0 && -offset > base) || offset > INT64_MAX / 2) return false;
    position = base + offset;
    position_ = static_cast<size_t>(position);
    return true;
}

int ReadSpssFile(SpssSource& source, SpssFile& file)
{
    readstat_parser_t* parser = readstat_parser_init();
    if (!parser) return SPSS_NO_MEMORY;
    ParseState state{&file, {}, {}, {}};
    readstat_set_open_handler(parser, OnOpen);
    readstat_set_close_handler(parser, OnClose);
    readstat_set_seek_handler(parser, OnSeek);
    readstat_set_read_handler(parser, OnRead);
    readstat_set_update_handler(parser, OnUpdate);
    readstat_set_handler_character_encoding(parser, "UTF-8");
    readstat_set_metadata_handler(parser, OnMetadata);
    readstat_set_variable_handler(parser, OnVariable);
    readstat_set_value_handler(parser, OnValue);
    readstat_set_value_label_handler(parser, OnValueLabel);
    // The header's case width, which readstat does not check against the
    // variables: little-endian files have layout code 2 or 3 at offset 64;
    // its compression at 72 and its case count at 80.
    unsigned char header[84];
    size_t got = 0;
    int64_t start = 0;
    bool plain = false;
    int32_t headerCases = 0;
    if (!source.Seek(0, 2, state.fileSize) || !source.Seek(0, 0, start) || !source.Read(header, sizeof header, got) ||
        !source.Seek(0, 0, start)) {
        readstat_parser_free(parser);
        return source.Failed() ? SPSS_READ_FAILED : SPSS_BAD_FILE;
    }
    if (got == sizeof header) {
        const auto at = [&](size_t offset, bool little) {
            uint32_t value = 0;
            for (int k = 0; k < 4; ++k) {
                const uint32_t byte = header[offset + static_cast<size_t>(k)];
                value |= byte << (8 * (little ? k : 3 - k));
            }
            return static_cast<int32_t>(value);
        };
        const int32_t layout = at(64, true);
        const bool little = layout == 2 || layout == 3;
        state.littleEndian = little;
        state.declaredPieces = at(68, little);
        if (state.declaredPieces < 0) state.declaredPieces = -1;
        plain = at(72, little) == 0;
        headerCases = at(80, little);
    }
    // A plain data area holds whole cases of 8-byte pieces after the
    // dictionary: as many as its size says when the header gives -1 (the
    // writer did not know), and never fewer than one when it holds one.
    int64_t dataBytes = -1;
    const int64_t caseBytes = 8 * state.declaredPieces;
    if (plain && caseBytes > 0) {
        int64_t dataStart = 0;
        if (FindDataStart(source, state.littleEndian, dataStart) && dataStart <= state.fileSize)
            dataBytes = state.fileSize - dataStart;
        if (!source.Seek(0, 0, start)) dataBytes = -1;
    }
    std::optional<CountedSource> counted;
    if (headerCases == -1 && dataBytes >= 0) {
        if (dataBytes % caseBytes != 0 || dataBytes / caseBytes > INT32_MAX) {
            readstat_parser_free(parser);
            return SPSS_BAD_FILE;
        }
        counted.emplace(source, static_cast<int32_t>(dataBytes / caseBytes), state.littleEndian);
    }
    SpssSource& input = counted ? static_cast<SpssSource&>(*counted) : source;
    readstat_set_io_ctx(parser, &input);
    int code = SPSS_OK;
    try {
        const readstat_error_t error = readstat_parse_sav(parser, "", &state);
        if (state.failure != SPSS_OK) {
            code = state.failure;
        } else if (source.Failed()) {
            code = SPSS_READ_FAILED;
        } else if (error == READSTAT_ERROR_MALLOC) {
            code = SPSS_NO_MEMORY;
        } else if (error != READSTAT_OK) {
            code = SPSS_BAD_FILE;
        } else {
            code = FinishFile(state);
            if (code == SPSS_OK && file.caseCount == 0 && dataBytes >= caseBytes && caseBytes > 0)
                code = SPSS_BAD_FILE; // values in the data area, and no case read
            if (code == SPSS_OK) ReadAlignments(input, state);
        }
    } catch (const std::bad_alloc&) {
        code = SPSS_NO_MEMORY;
    }
    readstat_parser_free(parser);
    if (code != SPSS_OK) {
        file.variables.clear();
        file.caseCount = 0;
    }
    return code;
}

} // namespace qvplatform

using namespace qvplatform;

QV_EXTERN_C int spssOpenReadU8(const char* path, int* handle)
{
    if (!path || !handle) return SPSS_BAD_BUFFER;
    const WString widePath = FromUtf8(path);
    HANDLE file = CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return SPSS_OPEN_FAILED;
    int code;
    std::unique_ptr<SpssFile> model;
    try {
        model = std::make_unique<SpssFile>();
        SpssFileSource source(file);
        code = ReadSpssFile(source, *model);
    } catch (const std::bad_alloc&) {
        code = SPSS_NO_MEMORY;
    }
    CloseHandle(file);
    if (code != SPSS_OK) return code;
    std::lock_guard guard(SpssMutex());
    return AddSpssFile(std::move(model), handle);
}

QV_EXTERN_C int spssCloseRead(int handle)
{
    std::lock_guard guard(SpssMutex());
    const SpssFile* file = FindSpssFile(handle);
    if (!file) return SPSS_BAD_HANDLE;
    if (file->writing) return SPSS_OPEN_FOR_WRITING;
    TakeSpssFile(handle);
    return SPSS_OK;
}

QV_EXTERN_C int spssReadCaseRecord(int handle)
{
    std::lock_guard guard(SpssMutex());
    SpssFile* file = FindSpssFile(handle);
    if (!file) return SPSS_BAD_HANDLE;
    if (file->writing) return SPSS_OPEN_FOR_WRITING;
    if (file->currentCase + 1 >= file->caseCount) {
        file->currentCase = file->caseCount;
        return SPSS_NO_MORE_CASES;
    }
    ++file->currentCase;
    return SPSS_OK;
}

namespace {

// The variable of a value call on a reading handle, at the current case.
int FindValue(int handle, double varHandle, SpssVariable*& variable, size_t& row)
{
    SpssFile* file = FindSpssFile(handle);
    if (!file) return SPSS_BAD_HANDLE;
    if (file->writing) return SPSS_OPEN_FOR_WRITING;
    const int index = SpssVariableIndex(*file, varHandle);
    if (index < 0) return SPSS_BAD_VARHANDLE;
    if (file->currentCase < 0) return SPSS_NO_CASE;
    if (file->currentCase >= file->caseCount) return SPSS_NO_MORE_CASES;
    variable = &file->variables[static_cast<size_t>(index)];
    row = static_cast<size_t>(file->currentCase);
    return SPSS_OK;
}

} // namespace

QV_EXTERN_C int spssGetValueNumeric(int handle, double varHandle, double* value)
{
    std::lock_guard guard(SpssMutex());
    SpssVariable* variable;
    size_t row;
    if (const int code = FindValue(handle, varHandle, variable, row)) return code;
    if (!value) return SPSS_BAD_BUFFER;
    if (variable->type != SPSS_NUMERIC) return SPSS_NUMERIC_EXPECTED;
    *value = variable->numbers[row];
    return SPSS_OK;
}

QV_EXTERN_C int spssGetValueChar(int handle, double varHandle, char* value, int size)
{
    std::lock_guard guard(SpssMutex());
    SpssVariable* variable;
    size_t row;
    if (const int code = FindValue(handle, varHandle, variable, row)) return code;
    if (!value || size <= 0) return SPSS_BAD_BUFFER;
    if (variable->type == SPSS_NUMERIC) return SPSS_STRING_EXPECTED;
    CopyUtf8(variable->texts[row], value, static_cast<size_t>(size));
    return SPSS_OK;
}
