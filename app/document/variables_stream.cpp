/*
 * Saves the variables and filters lists as one stream of tagged records and rebuilds them from it.
 * The writer sends each entry as a group between an opening and a closing record, and the reader
 * gathers a group's fields until it can apply them to a list entry. Both depend on the same order:
 * lists are written from last to first, and each entry read is pushed at the head. Two further
 * functions take single records of older layouts and go through the lists' ordinary mutations
 * instead. The lists themselves are the shared state, and NoteVariablesRead is called when
 * something was read.
 */
#include "app/document/variables_stream.h"

#include "app/base/ansi_strings.h"
#include "app/base/code_page.h"
#include "app/base/run_length.h"
#include "app/base/storage_stream.h"
#include "app/document/document_file.h"
#include "app/document/document_streams.h"
#include "app/document/variables_list.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kTagFormat = 1;
// Tags 1000 to 6000 form one entry's group, with each value label nested between 1500 and 1800.
// These numbers are stored in documents, so changing one makes existing streams unreadable.
constexpr uint16_t kTagEntry = 1000;
constexpr uint16_t kTagOldName = 1100;
constexpr uint16_t kTagOldLabel = 1110;
constexpr uint16_t kTagSelect = 1120;
constexpr uint16_t kTagName = 1150;
constexpr uint16_t kTagLabel = 1160;
constexpr uint16_t kTagValueLabel = 1500;
constexpr uint16_t kTagValue = 1510;
constexpr uint16_t kTagValueText = 1520;
constexpr uint16_t kTagValueLabelText = 1530;
constexpr uint16_t kTagValueLabelEnd = 1800;
constexpr uint16_t kTagNumericCount = 4000;
constexpr uint16_t kTagTextCount = 4001;
// The four property tags are bases: the code's index is added, so numeric code 2 is tag 4012 and
// its flag 4052. The gaps of 40 keep the ranges apart for indexes 0 to 5.
constexpr uint16_t kTagNumericCode = 4010;
constexpr uint16_t kTagNumericFlag = 4050;
constexpr uint16_t kTagTextCode = 4090;
constexpr uint16_t kTagTextFlag = 4130;
constexpr uint16_t kTagLastTextFlag = 4159;
constexpr uint16_t kTagEntryEnd = 6000;
constexpr uint16_t kTagEnd = 9000;
constexpr uint32_t kFormat = 1;
constexpr uint32_t kHeaderBytes = 4;
// Names, labels and value texts: 263 characters and the terminator.
constexpr uint32_t kTextUnits = 264;

// The old packed entry: what it unpacks into and where its fields stand.
constexpr uint32_t kPackedEntryBytes = 524;
// Byte offsets in the unpacked entry. The fields adjoin: the name takes bytes 8 to 262, the label
// 263 to 517, and the select flag the two bytes from 518.
constexpr uint32_t kPackedKind = 4;
constexpr uint32_t kPackedName = 8;
constexpr uint32_t kPackedLabel = 263;
constexpr uint32_t kPackedTextBytes = 255;
constexpr uint32_t kPackedSelect = 518;

const WCHAR* StreamName()
{
    return DocumentStreamName(DocumentStream::Variables);
}

// Low byte first. The top byte is widened to unsigned before its shift, because 128 or more
// shifted by 24 would not fit a signed int.
uint32_t WordAt(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

class VariablesWriter
{
public:
    explicit VariablesWriter(StorageStream* stream) : stream_(stream) {}

    // The header holds the length, then the tag, both low byte first, and the length counts the
    // data only. Opening a group of variables thus gives 04 00 E8 03 (4 bytes, tag 1000) and then
    // 01 00 00 00.
    void WriteVariablesRecord(uint16_t tag, const uint8_t* data, uint16_t n)
    {
        const uint8_t header[kHeaderBytes] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                              static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8)};
        Bytes(header, kHeaderBytes);
        if (n > 0) Bytes(data, n);
    }
    void WriteVariablesWord(uint16_t tag, uint32_t value)
    {
        const uint8_t data[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                 static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        WriteVariablesRecord(tag, data, 4);
    }
    void WriteVariablesByte(uint16_t tag, uint8_t value) { WriteVariablesRecord(tag, &value, 1); }
    // Stores the bit pattern, low byte first, so that a value comes back exactly, with no rounding
    // through text.
    void WriteVariablesReal(uint16_t tag, double value)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        uint8_t data[8] = {};
        for (int i = 0; i < 8; ++i)
            data[i] = static_cast<uint8_t>(bits >> (8 * i));
        WriteVariablesRecord(tag, data, 8);
    }
    // Without terminator; an empty text writes nothing. The lists hold at
    // most 263 characters, and no text is cut beyond the field it goes to.
    void WriteVariablesText(uint16_t tag, WideView text, uint32_t most)
    {
        // The buffer holds 264 units, so most must not exceed that. At 263 units the record has
        // 526 bytes, which fits its 16-bit length.
        const uint32_t n = std::min(text.length(), most);
        if (n == 0) return;
        uint8_t data[2 * kTextUnits] = {};
        for (uint32_t i = 0; i < n; ++i) {
            const WCHAR c = text.data()[i];
            data[2 * i] = static_cast<uint8_t>(c);
            data[2 * i + 1] = static_cast<uint8_t>(c >> 8);
        }
        WriteVariablesRecord(tag, data, static_cast<uint16_t>(2 * n));
    }
    // The flag goes before the name, so the reader holds it back until the entry exists. Value
    // labels must follow the name, since the reader drops one that closes while there is no entry.
    void WriteEntryGroup(int32_t kind, const ListEntry& entry)
    {
        WriteVariablesWord(kTagEntry, static_cast<uint32_t>(kind));
        WriteVariablesByte(kTagSelect, entry.selectFlag);
        WriteVariablesText(kTagName, TextOf(entry.name), kTextUnits - 1);
        WriteVariablesText(kTagLabel, TextOf(entry.label), kTextUnits - 1);
        for (const ValueLabel* v = entry.valueLabels; v; v = v->next) {
            WriteVariablesWord(kTagValueLabel, kTagValueLabel);
            // A text code is marked by the absence of a value record: the reader presets
            // kTextCodeValue at each 1500 record and keeps it unless a 1510 follows. Empty texts
            // work the same way, as the reader clears both texts there.
            if (v->value != kTextCodeValue) WriteVariablesReal(kTagValue, v->value);
            WriteVariablesText(kTagValueText, TextOf(v->text), kTextUnits - 1);
            WriteVariablesText(kTagValueLabelText, TextOf(v->label), kTextUnits - 1);
            WriteVariablesWord(kTagValueLabelEnd, kTagValueLabelEnd);
        }
        // An entry without a record writes nothing here. The reader then stores an all-zero one,
        // whose two counts of 0 stand for not defined.
        if (const VariableProperties* p = entry.properties) WriteProperties(*p);
        WriteVariablesWord(kTagEntryEnd, kTagEntryEnd);
    }
    bool ok() const { return ok_; }

private:
    void WriteProperties(const VariableProperties& p)
    {
        // The limits keep the loops inside the arrays of 6. The counts themselves are written as
        // they stand, and the reader limits them again.
        const uint32_t numeric = std::min(p.numericCount, kPropertyCodeCount);
        const uint32_t texts = std::min(p.textCount, kPropertyCodeCount);
        WriteVariablesWord(kTagNumericCount, p.numericCount);
        WriteVariablesWord(kTagTextCount, p.textCount);
        for (uint32_t i = 0; i < numeric; ++i) {
            WriteVariablesReal(static_cast<uint16_t>(kTagNumericCode + i), p.numericCodes[i]);
            WriteVariablesByte(static_cast<uint16_t>(kTagNumericFlag + i), p.numericFlags[i]);
        }
        for (uint32_t i = 0; i < texts; ++i) {
            // An empty text code gives no record, but its flag is still written under the same
            // index, so the later codes keep their places.
            WriteVariablesText(static_cast<uint16_t>(kTagTextCode + i), WideView(p.textCodes[i]),
                               kTextCodeCapacity - 1);
            WriteVariablesByte(static_cast<uint16_t>(kTagTextFlag + i), p.textFlags[i]);
        }
    }
    void Bytes(const void* bytes, uint32_t n)
    {
        // The first short write stops all later ones, so nothing is appended after a broken
        // record. The result is asked for once, through ok().
        if (ok_ && WriteStreamBytes(stream_, bytes, n) != n) ok_ = false;
    }

    StorageStream* stream_;
    bool ok_ = true;
};

// One group at a time. The entry is made when its name is read, so that a
// group without a name adds none; the select flag and a label read before
// the name wait for it.
class VariablesReader : public StreamRecordReader
{
public:
    explicit VariablesReader(StorageStream* stream) : StreamRecordReader(stream) {}

    // Ends at the end record or when no further header can be read. Entries pushed by then stay in
    // the list.
    void Run()
    {
        while (ReadRecordHeader()) {
            if (tag_ == kTagEnd) return;
            ApplyVariablesRecord();
        }
    }
    bool readAny() const { return readAny_; }

private:
    uint32_t ReadVariablesWord()
    {
        uint8_t data[4] = {};
        ReadRecordBytes(data, 4);
        return WordAt(data);
    }
    uint8_t ReadVariablesByte()
    {
        uint8_t value = 0;
        ReadRecordBytes(&value, 1);
        return value;
    }
    double ReadVariablesReal()
    {
        uint8_t data[8] = {};
        ReadRecordBytes(data, 8);
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | data[i];
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // UTF-16 units up to the first zero, at most the text's capacity less
    // its terminator; an odd last byte is no character.
    void ReadVariablesText(WideSpan text)
    {
        uint8_t bytes[2 * kTextUnits] = {};
        const uint32_t got = ReadRecordBytes(bytes, 2 * (text.capacity() - 1));
        WCHAR units[kTextUnits] = {};
        for (uint32_t i = 0; i < got / 2; ++i)
            units[i] = static_cast<WCHAR>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        CopyString(text, WideView(units));
    }
    // An 8-bit text of the system code page, up to 263 bytes.
    void ReadVariablesAnsiText(WideSpan text)
    {
        char bytes[kTextUnits] = {};
        ReadRecordBytes(reinterpret_cast<uint8_t*>(bytes), kTextUnits - 1);
        AnsiToWide(AnsiView(bytes), text);
    }

    // Resets all that a group gathers, so nothing leaks from the one before, even if that one had
    // no closing record. An unknown kind becomes 0, which makes ApplyVariablesRecord skip the
    // group's records.
    void BeginEntryGroup()
    {
        const uint32_t kind = ReadVariablesWord();
        inGroup_ = true;
        kind_ = kind == kVariablesList || kind == kFiltersList ? static_cast<int32_t>(kind) : 0;
        entry_ = nullptr;
        select_ = 0;
        label_[0] = 0;
        properties_ = VariableProperties{};
        valueLabel_ = false;
    }
    void ReadEntryName(bool ansi)
    {
        WCHAR name[kTextUnits] = {};
        if (ansi) ReadVariablesAnsiText(WideSpan(name));
        else ReadVariablesText(WideSpan(name));
        if (name[0] == 0) return;
        // Only the first non-empty name makes an entry. If a group holds both an 8-bit name (1100)
        // and a wide one (1150), the second renames the same entry, so the later record wins.
        if (!entry_) {
            entry_ = PushListEntry(kind_);
            if (!entry_) return;
            readAny_ = true;
            entry_->selectFlag = select_;
            if (label_[0] != 0) SetListEntryLabel(entry_, WideView(label_));
        }
        SetListEntryName(entry_, WideView(name));
    }
    void ReadEntryLabel(bool ansi)
    {
        WCHAR label[kTextUnits] = {};
        if (ansi) ReadVariablesAnsiText(WideSpan(label));
        else ReadVariablesText(WideSpan(label));
        if (entry_) SetListEntryLabel(entry_, WideView(label));
        else CopyString(WideSpan(label_), WideView(label));
    }
    // Value labels and properties belong to variables only.
    ListEntry* Variable() const { return kind_ == kVariablesList ? entry_ : nullptr; }
    // The properties are stored only here, once all their records are in. SetVariableProperties
    // looks for the first variable of the name; this entry was pushed at the head, so it is found
    // even when a duplicate name follows. For a filter the properties are dropped.
    void EndEntryGroup()
    {
        SkipRecordBytes(length_);
        if (ListEntry* variable = Variable()) SetVariableProperties(TextOf(variable->name), properties_);
        inGroup_ = false;
        entry_ = nullptr;
        kind_ = 0;
    }
    void ReadPropertyRecord()
    {
        VariableProperties& p = properties_;
        // A tag below the base wraps to a huge unsigned index and fails the range test. Tag 4005
        // less 4010 is such a case and is skipped; so is 4016, whose index is 6, while 4053 sets
        // numericFlags[3].
        const auto index = [this](uint16_t first) { return static_cast<uint32_t>(tag_ - first); };
        if (tag_ == kTagNumericCount) p.numericCount = std::min(ReadVariablesWord(), kPropertyCodeCount);
        else if (tag_ == kTagTextCount) p.textCount = std::min(ReadVariablesWord(), kPropertyCodeCount);
        else if (tag_ < kTagNumericFlag && index(kTagNumericCode) < kPropertyCodeCount)
            p.numericCodes[index(kTagNumericCode)] = ReadVariablesReal();
        else if (tag_ >= kTagNumericFlag && tag_ < kTagTextCode && index(kTagNumericFlag) < kPropertyCodeCount)
            p.numericFlags[index(kTagNumericFlag)] = ReadVariablesByte();
        else if (tag_ >= kTagTextCode && tag_ < kTagTextFlag && index(kTagTextCode) < kPropertyCodeCount)
            ReadVariablesText(WideSpan(p.textCodes[index(kTagTextCode)]));
        else if (tag_ >= kTagTextFlag && index(kTagTextFlag) < kPropertyCodeCount)
            p.textFlags[index(kTagTextFlag)] = ReadVariablesByte();
        else SkipRecordBytes(length_);
    }
    void ApplyVariablesRecord()
    {
        // Tested before the group state, so an opening record starts a new group even when the
        // previous one was never closed.
        if (tag_ == kTagEntry) {
            BeginEntryGroup();
            return;
        }
        // Outside a group, and in a group of an unknown kind, nothing
        // changes.
        if (!inGroup_ || kind_ == 0) {
            SkipRecordBytes(length_);
            if (tag_ == kTagEntryEnd) inGroup_ = false;
            return;
        }
        switch (tag_) {
        case kTagOldName: ReadEntryName(true); break;
        case kTagName: ReadEntryName(false); break;
        case kTagOldLabel: ReadEntryLabel(true); break;
        case kTagLabel: ReadEntryLabel(false); break;
        case kTagSelect:
            // Any byte other than 1 counts as not categorical.
            select_ = ReadVariablesByte() == 1 ? 1 : 0;
            if (entry_) entry_->selectFlag = select_;
            break;
        case kTagValueLabel:
            SkipRecordBytes(length_);
            valueLabel_ = true;
            value_ = kTextCodeValue;
            valueText_[0] = 0;
            valueLabelText_[0] = 0;
            break;
        case kTagValue: value_ = ReadVariablesReal(); break;
        case kTagValueText: ReadVariablesText(WideSpan(valueText_)); break;
        case kTagValueLabelText: ReadVariablesText(WideSpan(valueLabelText_)); break;
        case kTagValueLabelEnd:
            SkipRecordBytes(length_);
            // SetValueLabel appends when nothing matches, so labels return in the order they were
            // written. A repeated value replaces the earlier item instead of adding a second.
            if (valueLabel_ && Variable())
                SetValueLabel(Variable(), value_, WideView(valueText_), WideView(valueLabelText_));
            valueLabel_ = false;
            break;
        case kTagEntryEnd: EndEntryGroup(); break;
        default:
            if (tag_ >= kTagNumericCount && tag_ <= kTagLastTextFlag) ReadPropertyRecord();
            else SkipRecordBytes(length_);
            break;
        }
    }

    bool readAny_ = false;
    bool inGroup_ = false;
    int32_t kind_ = 0;
    ListEntry* entry_ = nullptr;
    uint8_t select_ = 0;
    WCHAR label_[kTextUnits] = {};
    VariableProperties properties_{};
    bool valueLabel_ = false;
    double value_ = kTextCodeValue;
    WCHAR valueText_[kTextUnits] = {};
    WCHAR valueLabelText_[kTextUnits] = {};
};

// An old record's 8-bit text of `length` bytes at offset, within the
// record and cut at 263 bytes; answers the offset after its terminator.
uint32_t ReadRecordText(const uint8_t* data, uint32_t size, uint32_t offset, uint32_t length, WideSpan text)
{
    char bytes[kTextUnits] = {};
    // An offset beyond the record leaves nothing to copy, and the text comes out empty. The answer
    // still advances by the full stated length: a text of 300 bytes is cut at 263, yet the next
    // field is sought 301 bytes on.
    const uint32_t there = offset < size ? size - offset : 0;
    const uint32_t take = std::min({length, there, kTextUnits - 1});
    if (take > 0) std::memcpy(bytes, data + offset, take);
    AnsiToWide(AnsiView(bytes), text);
    return offset + length + 1;
}

// A half word not wholly inside the record reads as 0 with there false, so a caller may treat a
// missing length as an empty text.
uint16_t HalfWordAt(const uint8_t* data, uint32_t size, uint32_t offset, bool& there)
{
    there = offset + 2 <= size;
    return there ? static_cast<uint16_t>(data[offset] | data[offset + 1] << 8) : 0;
}

} // namespace

bool WriteVariablesStream(IStorage* storage)
{
    StorageStream* stream = CreateStorageStream(storage, StreamName(), true);
    if (!stream) return false;
    VariablesWriter out(stream);
    out.WriteVariablesWord(kTagFormat, kFormat);
    for (const int32_t kind : {kVariablesList, kFiltersList}) {
        // Backwards, because the reader pushes at the head without comparing names: A, B, C is
        // written C, B, A and grows back as C, then B C, then A B C. Writing forwards would leave
        // the list in descending order.
        for (const ListEntry* e = LastListEntry(kind); e && out.ok(); e = e->previous)
            out.WriteEntryGroup(kind, *e);
    }
    // The end record is what stops Run; its data are not looked at.
    out.WriteVariablesWord(kTagEnd, 0);
    // The stream remembers a failed write: the save then fails whole.
    const bool closed = CloseStorageStream(stream);
    return closed && out.ok();
}

bool ReadVariablesStream(IStorage* storage, bool /*merge*/)
{
    StorageStream* stream = OpenStorageStream(storage, StreamName(), true);
    // A document without this stream is no failure and leaves the lists as they are.
    if (!stream) return true;
    VariablesReader in(stream);
    in.Run();
    // Asked before closing, while the stream can still be queried. Entries read before the damage
    // are kept and noted, though the answer is false.
    const bool damaged = StorageStreamFailed(stream);
    CloseStorageStream(stream);
    if (in.readAny()) NoteVariablesRead();
    return !damaged;
}

// Type 1 holds a variable and a filter name to add, whatever kind says. Types 2 and 3 hold a name
// of the given kind, type 3 with its label. The half word at 6 is the first text's length and the
// text starts at 8. With length 5 it takes bytes 8 to 12, a terminator 13, the second length 14
// and the second text starts at 16.
void ReadLegacyListRecord(int32_t kind, const uint8_t* data, uint32_t size)
{
    bool there = false;
    const uint16_t type = HalfWordAt(data, size, 0, there);
    if (!there || type < 1 || type > 3) return;
    NoteVariablesRead();
    WCHAR a[kTextUnits] = {};
    WCHAR b[kTextUnits] = {};
    const uint16_t lengthA = HalfWordAt(data, size, 6, there);
    uint32_t offset = 8;
    // With a first length of 0 no terminator is skipped either, so the second length is read at 8.
    if (lengthA > 0) offset = ReadRecordText(data, size, offset, lengthA, WideSpan(a));
    if (type == 1) AddVariableOrFilter(kVariablesList, WideView(a));
    const uint16_t lengthB = HalfWordAt(data, size, offset, there);
    if (lengthB > 0) {
        ReadRecordText(data, size, offset + 2, lengthB, WideSpan(b));
        if (type == 1) {
            AddVariableOrFilter(kFiltersList, WideView(b));
            return;
        }
    }
    // Type 2 passes an empty label, so the entry has none. The -1 says that these records carry no
    // select flag.
    if (type >= 2) SetVariableOrFilterLabel(kind, WideView(a), type == 3 ? WideView(b) : WideView(), -1);
}

void ReadPackedVariableRecord(const uint8_t* data, uint32_t size)
{
    uint8_t entry[kPackedEntryBytes] = {};
    // A record that does not unpack, or is of an unknown kind, is passed over before anything is
    // noted or changed.
    if (!UnpackRunLength(entry, kPackedEntryBytes, data, size)) return;
    const int32_t kind = static_cast<int32_t>(WordAt(entry + kPackedKind));
    if (kind != kVariablesList && kind != kFiltersList) return;
    // One byte more than is copied, and zeroed, so a name or label that fills all 255 bytes still
    // ends in a terminator.
    char name[kPackedTextBytes + 1] = {};
    char label[kPackedTextBytes + 1] = {};
    std::memcpy(name, entry + kPackedName, kPackedTextBytes);
    std::memcpy(label, entry + kPackedLabel, kPackedTextBytes);
    WCHAR wideName[kTextUnits] = {};
    WCHAR wideLabel[kTextUnits] = {};
    AnsiToWide(AnsiView(name), WideSpan(wideName));
    AnsiToWide(AnsiView(label), WideSpan(wideLabel));
    const uint16_t select = static_cast<uint16_t>(entry[kPackedSelect] | entry[kPackedSelect + 1] << 8);
    NoteVariablesRead();
    SetVariableOrFilterLabel(kind, WideView(wideName), WideView(wideLabel), select == 1 ? 1 : 0);
}

void InitVariablesStreamModule()
{
    // Registers the stream pair only; the two functions for single older records are not reached
    // through these handlers.
    SetDocumentStreamHandlers(DocumentStream::Variables, {WriteVariablesStream, ReadVariablesStream, nullptr});
}
