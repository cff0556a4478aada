#include "app/formula/reference_adjustment.h"

#include <vector>

#include "app/base/small_utilities.h"
#include "app/formula/code_walk.h"
#include "app/formula/formula_code.h"

namespace {

struct Point {
    int64_t Column;
    int64_t Row;
};

bool Contains(const CellBlock& block, const Point& p)
{
    return p.Column >= block.FirstColumn && p.Column <= block.LastColumn && p.Row >= block.FirstRow &&
           p.Row <= block.LastRow;
}

bool InSheet(const Point& p)
{
    return p.Column >= 0 && p.Column <= kLastColumn && p.Row >= 0 && p.Row <= kLastRow;
}

uint16_t GetWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void PutWord(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Where the references stand: found by the walk, rewritten only after the
// whole code has walked clean.
class ReferenceCollector : public CodeVisitor {
public:
    struct Found {
        TokenRole Role;
        uint8_t Code;
        uint32_t Position;
    };
    void Visit(const CodeToken& t) override
    {
        if (t.Role == TokenRole::OldReference || t.Role == TokenRole::Reference ||
            t.Role == TokenRole::ColumnNumber || t.Role == TokenRole::ColumnVariable)
            found.push_back({t.Role, t.Code, t.Position});
    }
    void Range(uint32_t first, uint32_t second) override { ranges.push_back({first, second}); }

    std::vector<Found> found;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
};

// One cell reference of the code: its stored form, the cell it pointed at
// before the move and the cell it points at after it.
struct Reference {
    uint32_t Position = 0;
    uint8_t Code = 0;
    bool ColumnAbsolute = false;
    bool RowAbsolute = false;
    Point Target{};  // before the move
    Point Result{};  // after it
    bool Deleted = false;
    bool Settled = false; // a range end already given its result
};

class Adjustment {
public:
    Adjustment(int32_t column, int32_t row, const CellBlock& source, int32_t columnShift,
               int32_t rowShift, const CellBlock& deleted, uint8_t* code)
        : here_{column, row}, source_(source), columnShift_(columnShift), rowShift_(rowShift),
          deleted_(deleted), code_(code)
    {
        const CellBlock destination = {source.FirstColumn + columnShift, source.FirstRow + rowShift,
                                       source.LastColumn + columnShift, source.LastRow + rowShift};
        moved_ = Contains(destination, here_);
    }

    Reference Decode(uint32_t position) const
    {
        Reference r;
        r.Position = position;
        r.Code = code_[position];
        const uint8_t* p = code_ + position + 1;
        int64_t column = 0;
        int64_t row = 0;
        if (r.Code == fc::kOldCellRef) {
            const uint16_t columnWord = GetWord(p);
            const uint16_t rowWord = GetWord(p + 2);
            r.ColumnAbsolute = (columnWord & 0x8000) != 0;
            r.RowAbsolute = (rowWord & 0x8000) != 0;
            // The stored value plus the base, in 16 bits, less the bias.
            column = static_cast<int16_t>(static_cast<uint16_t>(
                (columnWord & 0x7FFF) + (r.ColumnAbsolute ? 0 : here_.Column) - kReferenceBias));
            row = static_cast<int16_t>(static_cast<uint16_t>(
                (rowWord & 0x7FFF) + (r.RowAbsolute ? 0 : here_.Row) - kReferenceBias));
        } else {
            r.ColumnAbsolute = (p[0] & 1) != 0;
            r.RowAbsolute = (p[0] & 2) != 0;
            column = static_cast<int16_t>(GetWord(p + 1));
            row = r.Code == fc::kCellRef
                      ? static_cast<int32_t>(GetWord(p + 3) | (static_cast<uint32_t>(GetWord(p + 5)) << 16))
                      : static_cast<int16_t>(GetWord(p + 3));
            if (!r.ColumnAbsolute) column += here_.Column;
            if (!r.RowAbsolute) row += here_.Row;
        }
        // A relative part of a moved cell moved with it: the cell it meant
        // lies the shift back.
        r.Target = {column, row};
        if (moved_) {
            if (!r.ColumnAbsolute) r.Target.Column -= columnShift_;
            if (!r.RowAbsolute) r.Target.Row -= rowShift_;
        }
        return r;
    }

    void Settle(Reference& r) const
    {
        if (r.Settled) return;
        r.Settled = true;
        if (Contains(deleted_, r.Target)) {
            r.Deleted = true;
            return;
        }
        r.Result = r.Target;
        if (Contains(source_, r.Target)) {
            r.Result.Column += columnShift_;
            r.Result.Row += rowShift_;
        }
    }

    // A range end among the deleted cells moves to the nearest surviving
    // row (or column) inside the range; a range wholly among them is gone.
    void SettleRange(Reference& first, Reference& second) const
    {
        const bool firstGone = Contains(deleted_, first.Target);
        const bool secondGone = Contains(deleted_, second.Target);
        if (!firstGone && !secondGone) return;
        const bool rows = DeletedRows();
        auto nearest = [&](Reference& end, const Reference& other) {
            const int64_t low = rows ? deleted_.FirstRow : deleted_.FirstColumn;
            const int64_t high = rows ? deleted_.LastRow : deleted_.LastColumn;
            int64_t& coordinate = rows ? end.Target.Row : end.Target.Column;
            const int64_t toward = rows ? other.Target.Row : other.Target.Column;
            if (toward > high) coordinate = high + 1;
            else if (toward < low) coordinate = low - 1;
            else return false;
            return true;
        };
        bool survives = true;
        if (firstGone && secondGone) survives = false;
        if (survives && firstGone) survives = nearest(first, second);
        if (survives && secondGone) survives = nearest(second, first);
        if (!survives) {
            first.Settled = second.Settled = true;
            first.Deleted = second.Deleted = true;
            return;
        }
        Settle(first);
        Settle(second);
    }

    // True when whole rows were deleted (the deleted cells span every
    // column), false for whole columns.
    bool DeletedRows() const
    {
        if (deleted_.FirstColumn <= 0 && deleted_.LastColumn >= kLastColumn) return true;
        if (deleted_.FirstRow <= 0 && deleted_.LastRow >= kLastRow) return false;
        return rowShift_ != 0;
    }

    bool DeletedColumns() const
    {
        return deleted_.FirstColumn <= deleted_.LastColumn && deleted_.FirstRow <= 0 &&
               deleted_.LastRow >= kLastRow;
    }

    // Writes the result back in the reference's own form; true when a byte
    // changed or the result lies outside the sheet.
    bool Encode(const Reference& r) const
    {
        uint8_t* p = code_ + r.Position + 1;
        const uint32_t size = r.Code == fc::kCellRef ? 7 : r.Code == fc::kCellRefShort ? 5 : 4;
        uint8_t before[7];
        for (uint32_t i = 0; i < size; ++i) before[i] = p[i];
        Point result = r.Result;
        bool columnAbsolute = r.ColumnAbsolute;
        bool rowAbsolute = r.RowAbsolute;
        if (r.Deleted) {
            result = {kDeletedCellCoordinate, kDeletedCellCoordinate};
            columnAbsolute = rowAbsolute = true;
        }
        const int64_t column = columnAbsolute ? result.Column : result.Column - here_.Column;
        const int64_t row = rowAbsolute ? result.Row : result.Row - here_.Row;
        if (r.Code == fc::kOldCellRef) {
            PutWord(p, static_cast<uint32_t>((column + kReferenceBias) & 0x7FFF) |
                           (columnAbsolute ? 0x8000u : 0u));
            PutWord(p + 2, static_cast<uint32_t>((row + kReferenceBias) & 0x7FFF) |
                               (rowAbsolute ? 0x8000u : 0u));
        } else {
            p[0] = static_cast<uint8_t>((columnAbsolute ? 1 : 0) | (rowAbsolute ? 2 : 0));
            PutWord(p + 1, static_cast<uint32_t>(column));
            PutWord(p + 3, static_cast<uint32_t>(row));
            if (r.Code == fc::kCellRef) PutWord(p + 5, static_cast<uint32_t>(row) >> 16);
        }
        bool changed = !InSheet(result);
        for (uint32_t i = 0; i < size; ++i) changed = changed || before[i] != p[i];
        return changed;
    }

    // 206 and 28: the column alone follows the moved columns.
    bool AdjustColumn(uint32_t position) const
    {
        uint8_t* p = code_ + position + (code_[position] == fc::kColumnVariable ? 2 : 1);
        const int32_t column = static_cast<int16_t>(GetWord(p));
        if (columnShift_ != 0 && DeletedColumns() && column >= deleted_.FirstColumn &&
            column <= deleted_.LastColumn) {
            PutWord(p, static_cast<uint32_t>(kDeletedColumn));
            return true;
        }
        if (columnShift_ == 0 || column < source_.FirstColumn || column > source_.LastColumn)
            return false;
        PutWord(p, static_cast<uint32_t>(static_cast<int64_t>(column) + columnShift_));
        return true;
    }

private:
    Point here_;
    CellBlock source_;
    int32_t columnShift_;
    int32_t rowShift_;
    CellBlock deleted_;
    uint8_t* code_;
    bool moved_ = false;
};

} // namespace

void AdjustFormulaReferences(int32_t column, int32_t row, const CellBlock& source,
                             int32_t columnShift, int32_t rowShift, const CellBlock& deleted,
                             uint8_t* code, uint32_t codeCapacity, uint16_t length, bool& changed,
                             bool& hasReferences)
{
    changed = false;
    hasReferences = false;
    if (code == nullptr || length == 0 || length > codeCapacity) return;
    const uint8_t first = code[0];
    if (first == fc::kEmpty || first == fc::kLiteralText || first == fc::kOldLiteralText ||
        first == fc::kOldLiteralText8)
        return;
    FormulaCodeReader reader(code, codeCapacity, length);
    if (first == fc::kFormulaWithEquals) reader.Byte();
    ReferenceCollector collector;
    if (!WalkFormulaCode(reader, collector)) return;

    const Adjustment adjustment(column, row, source, columnShift, rowShift, deleted, code);
    std::vector<Reference> references;
    for (const ReferenceCollector::Found& f : collector.found)
        if (f.Role == TokenRole::OldReference || f.Role == TokenRole::Reference)
            references.push_back(adjustment.Decode(f.Position));
    auto at = [&](uint32_t position) -> Reference* {
        for (Reference& r : references)
            if (r.Position == position) return &r;
        return nullptr;
    };
    for (const auto& [a, b] : collector.ranges) {
        Reference* one = at(a);
        Reference* other = at(b);
        if (one != nullptr && other != nullptr) adjustment.SettleRange(*one, *other);
    }
    for (Reference& r : references) {
        adjustment.Settle(r);
        hasReferences = true;
        if (adjustment.Encode(r)) changed = true;
    }
    for (const ReferenceCollector::Found& f : collector.found) {
        if (f.Role != TokenRole::ColumnNumber && f.Role != TokenRole::ColumnVariable) continue;
        if (adjustment.AdjustColumn(f.Position)) changed = hasReferences = true;
    }
}
