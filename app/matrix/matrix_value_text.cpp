/*
 * Writes a matrix value as one line of text by walking its elements row by row and appending to a
 * bounded buffer. Each number passes through one routine that formats it and adds its length to a
 * running count; the count is tested only after a list separator. The state holds the same text
 * span that the braces and separators are appended to directly.
 */
#include "app/matrix/matrix_value_text.h"

#include <cmath>

#include "app/base/number_format.h"
#include "app/formula/checked_math.h"

namespace {

// The count past which a list separator ends the text.
constexpr int32_t kCutCount = 230;
constexpr uint8_t kGeneralSmallExponentKind = 3;

void AppendUnit(WideSpan text, WCHAR unit)
{
    const WCHAR piece[1] = {unit};
    AppendString(text, WideView(piece, 1));
}

} // namespace

void AppendMatrixNumber(MatrixTextState& state, double x)
{
    if (IsAlmostZero(x)) x = 0.0;
    FixedString<kNameLength> number;
    FormatReal(kGeneralSmallExponentKind, x, state.decimals, number);
    state.count += static_cast<int32_t>(number.length());
    AppendString(state.text, number);
}

void FormatMatrixValue(const MatrixValue* m, int32_t decimals, WideSpan text)
{
    // Empties the buffer first, so that a nil value leaves empty text and the appends start from
    // nothing.
    text.terminate(0);
    if (m == nullptr) return;
    MatrixTextState state{text, decimals, 1};
    AppendUnit(text, u'{');
    for (int64_t r = 0; r < m->rows; ++r) {
        for (int64_t c = 0; c < m->cols; ++c) {
            // Elements lie row by row: with 3 columns, row 1, column 2 is element 5.
            const uint64_t k = static_cast<uint64_t>(r * m->cols + c);
            if (m->kind == kComplexMatrixKind) {
                const ComplexNumber& z = ComplexElements(m)[k];
                if (!IsInvalidComplex(&z)) {
                    AppendMatrixNumber(state, z.re);
                    // The sign is written here and the magnitude after it, so re 3, im -2 gives
                    // 3-2i and not 3+-2i.
                    AppendUnit(text, z.im < 0 ? u'-' : u'+');
                    AppendMatrixNumber(state, std::fabs(z.im));
                    AppendUnit(text, u'i');
                    state.count += 2;
                }
            } else if (!IsInvalidReal(RealElements(m)[k])) {
                AppendMatrixNumber(state, RealElements(m)[k]);
            }
            if (c + 1 < m->cols) {
                AppendUnit(text, NumberFormat.ListSeparator);
                ++state.count;
                // A count of exactly 230 still goes on; 231 ends the text.
                if (state.count > kCutCount) {
                    AppendString(text, u"...}");
                    return;
                }
            }
        }
        if (r + 1 < m->rows) {
            AppendUnit(text, u'|');
            ++state.count;
        }
    }
    AppendUnit(text, u'}');
}
