// The one reader of stored formula code. Every routine that walks code
// (the listing, the reference adjustment, the walk of old documents, the
// cache keys and the formula machine) reads through it: each read checks
// position < length <= capacity, and a read past the length, or a token the
// format does not hold, marks the code malformed. A malformed code lists
// as "+ERR", is never rewritten and is not converted.
#pragma once

#include <cstdint>

class FormulaCodeReader {
public:
    // A length beyond the capacity is malformed from the start.
    FormulaCodeReader(const uint8_t* code, uint32_t capacity, uint32_t length);

    bool Malformed() const { return malformed_; }
    void MarkMalformed() { malformed_ = true; }
    uint32_t Position() const { return position_; }
    uint32_t Length() const { return length_; }
    bool AtEnd() const { return position_ >= length_; }
    // The byte at the position (or offset bytes further) without moving;
    // 0 and malformed past the length.
    uint8_t Peek(uint32_t offset = 0)
    {
        if (!Has(offset + 1)) {
            malformed_ = true;
            return 0;
        }
        return code_[position_ + offset];
    }
    // The same without marking anything: for looking ahead.
    uint8_t PeekQuiet(uint32_t offset = 0) const
    {
        if (malformed_ || position_ >= length_ || offset >= length_ - position_) return 0;
        return code_[position_ + offset];
    }
    // Reads and moves on; past the length 0 and malformed.
    uint8_t Byte()
    {
        if (!Has(1)) {
            malformed_ = true;
            return 0;
        }
        return code_[position_++];
    }
    uint16_t Word();       // little-endian
    uint16_t WordHighFirst();
    int32_t Int32();
    double Real();
    // Moves over n bytes, all of which must lie within the length.
    void Skip(uint32_t n);
    void Seek(uint32_t position) { position_ = position; }

private:
    bool Has(uint32_t n) const { return !malformed_ && position_ <= length_ && n <= length_ - position_; }

    const uint8_t* code_;
    uint32_t length_;
    uint32_t position_ = 0;
    bool malformed_ = false;
};

// ROW() and COLUMN() written with empty brackets are stored as their code
// alone. At the byte after the code: true when no argument follows, that is
// when the first token after any blanks cannot begin an expression (the
// closing zero, a binary operator, a closing bracket, a separator, the end
// of the code).
bool IsEmptyListCall(const FormulaCodeReader& reader);
