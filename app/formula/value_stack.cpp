/*
 * Keeps the stack on which formula evaluation passes numbers, texts, complex numbers and matrices.
 * Runs share one vector, and each may use only a limited share of slots above its own floor. A
 * push obtains a writable slot, fills it and advances; a pop steps back and reads the slot it
 * uncovers, which stays intact until it is reused. Failures are mostly noted in the current run's
 * ok flag, with a default value handed out, so callers check the run afterwards. A nested run is
 * entered by swapping the current run and left by swapping the old one back. The list of cells
 * under evaluation is kept here too.
 */
#include "app/formula/value_stack.h"

#include <cmath>
#include <new>
#include <vector>

#include "app/base/module_exit.h"
#include "app/formula/checked_math.h"

// A matrix left here is owned by the module and freed in CloseFormulaMachine.
MatrixValue* VmResultMatrix = nullptr;
ComplexNumber VmResultComplex = {0.0, 0.0};
uint8_t VmResultKind = 0;
// SetCellInEvaluation does not change this count; it only tells the lookups how many entries of
// gCells are in force.
int32_t CellsInEvaluationCount = 0;

namespace {

// The values lie one after another; values[depth] is the free slot the
// next push writes. Slots are added on demand (never more than the runs'
// shares need) and reused; a slot owns the matrix in it until reused.
std::vector<VmValue> gValues;
uint32_t gDepth = 0;     // values below the top
uint32_t gNodeCount = 0; // slots ever used, the free one above included
VmRunState gOutside;
VmRunState* gRun = &gOutside;

struct CellPair {
    int32_t column;
    int32_t row;
};
// Indexes run from 1 to kCellsInEvaluationMax, hence the extra element; entry 0 is unused.
CellPair gCells[kCellsInEvaluationMax + 1];

void ResetNode(VmValue* node)
{
    node->kind = kVmText;
    node->integerPart = 0;
    node->number = 0.0;
    // The pointer must be null or own its matrix. That is why EnsureSlots nulls it in new slots
    // before calling this.
    if (node->matrix != nullptr) FreeMatrixValue(&node->matrix);
    node->complex = {0.0, 0.0};
    node->text[0] = 0;
    node->signMark = 1;
}

// Room for the slot at index and the free one above it; false when memory
// runs out. Slots are added a run's share at a time.
bool EnsureSlots(uint32_t index)
{
    if (index + 1 < gValues.size()) return true;
    try {
        const size_t before = gValues.size();
        // Rounds up to whole shares: with a share of N slots, index N - 1 gives (N / N + 1) * N =
        // 2N, so the slot above it exists as well.
        gValues.resize(((index + 1) / kValuesPerRun + 1) * kValuesPerRun);
        for (size_t i = before; i < gValues.size(); ++i) {
            gValues[i].matrix = nullptr;
            ResetNode(&gValues[i]);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Creates the first share of slots if there is none, which also revives the stack after
// CloseFormulaMachine has emptied it.
bool EnsureBase()
{
    if (!gValues.empty()) return true;
    gDepth = 0;
    if (!EnsureSlots(0)) return false;
    gNodeCount = 1;
    return true;
}

// The slot a push may write, or nil when the run has used its share or
// memory ran out (the evaluation then fails).
VmValue* WritableNode()
{
    // Room for the slot above is made before a pointer is taken, since growing the vector moves
    // the slots. Advance can then reset that slot without growing anything.
    if (!EnsureBase() || gDepth >= gRun->floor + kValuesPerRun || !EnsureSlots(gDepth + 1)) {
        gRun->ok = false;
        return nullptr;
    }
    VmValue* node = &gValues[gDepth];
    // A popped matrix stays in its slot until now, so it has to be freed before the slot is
    // written again.
    if (node->matrix != nullptr) FreeMatrixValue(&node->matrix);
    return node;
}

void Advance()
{
    ++gDepth;
    if (gDepth + 1 > gNodeCount) gNodeCount = gDepth + 1;
    // Keeps the free slot blank, so that a push need not set every field.
    ResetNode(&gValues[gDepth]);
}

// The slot holding the popped value, or nil for an empty stack (or a pop
// below the run's own values), which fails the evaluation.
VmValue* StepBack()
{
    if (!EnsureBase()) {
        gRun->ok = false;
        return nullptr;
    }
    VmValue* free = &gValues[gDepth];
    // The free slot may still hold the matrix of an earlier pop. The value popped now keeps its
    // own matrix, which lets PopValue copy it.
    if (free->matrix != nullptr) FreeMatrixValue(&free->matrix);
    // The floor keeps a nested run from consuming values that belong to the run around it.
    if (gDepth == 0 || gDepth <= gRun->floor) {
        gRun->ok = false;
        return nullptr;
    }
    --gDepth;
    return &gValues[gDepth];
}

// The bottom slot, which a pop from an empty stack reads; nil without one.
const VmValue* BaseNode()
{
    return gValues.empty() ? nullptr : &gValues[0];
}

void CopyText(WideView from, WCHAR* to)
{
    uint32_t n = 0;
    const uint32_t length = from.length();
    // Longer text is cut so that the terminator still fits in the slot.
    while (n < length && n < kVmTextCapacity - 1) {
        to[n] = from.at(n);
        ++n;
    }
    to[n] = 0;
}

void CopyOut(const WCHAR* from, WideSpan to)
{
    uint32_t n = 0;
    while (n < kVmTextCapacity - 1 && from[n] != 0) {
        to.put(n, from[n]);
        ++n;
    }
    // n counts source units and may exceed the target: with a capacity of 4 and a text of 6 units
    // the terminator goes to index 3.
    if (n < to.capacity()) to.terminate(n);
    else if (to.capacity() > 0) to.terminate(to.capacity() - 1);
}

} // namespace

VmRunState& CurrentRun()
{
    return *gRun;
}

VmRunState* SwapCurrentRun(VmRunState* run)
{
    VmRunState* old = gRun;
    // Null selects the run used outside any evaluation. The returned pointer is never null and can
    // be passed back to restore the previous run.
    gRun = run != nullptr ? run : &gOutside;
    return old;
}

int32_t IntegerPartOf(double x)
{
    // The negated test also catches NaN, and it keeps the cast within range. The cast truncates
    // toward zero: -2.7 gives -2, while 3e9 gives 0.
    if (!(std::fabs(x) <= 2147483647.0)) return 0;
    return static_cast<int32_t>(x);
}

void PushNumber(double x)
{
    VmValue* node = WritableNode();
    if (node == nullptr) return;
    node->kind = kVmNumber;
    node->number = x;
    node->integerPart = IntegerPartOf(x);
    node->signMark = gRun->signMark;
    node->complex = {0.0, 0.0};
    node->text[0] = 0;
    Advance();
}

// Multiplies the top number in place, sparing a pop and a push. On false nothing has changed, not
// even the run's ok flag.
bool ScaleTopNumber(double factor)
{
    if (gValues.empty() || gDepth == 0 || gDepth <= gRun->floor) return false;
    VmValue* top = &gValues[gDepth - 1];
    if (top->kind != kVmNumber || top->matrix != nullptr) return false;
    const double x = factor * top->number;
    top->number = x;
    top->integerPart = IntegerPartOf(x);
    top->signMark = gRun->signMark;
    top->complex = {0.0, 0.0};
    top->text[0] = 0;
    // The slot above as the push's advance leaves it.
    ResetNode(&gValues[gDepth]);
    return true;
}

void PushInteger(int32_t n)
{
    VmValue* node = WritableNode();
    if (node == nullptr) return;
    node->kind = kVmNumber;
    node->number = n;
    node->integerPart = n;
    node->signMark = gRun->signMark;
    node->complex = {0.0, 0.0};
    node->text[0] = 0;
    Advance();
}

void PushText(WideView text)
{
    VmValue* node = WritableNode();
    if (node == nullptr) return;
    node->kind = kVmText;
    CopyText(text, node->text);
    node->number = 0.0;
    node->integerPart = 0;
    node->complex = {0.0, 0.0};
    Advance();
}

void PushComplex(const ComplexNumber& z)
{
    // A zero imaginary part is dropped, so 3+0i arrives as the number 3 and PopNumber accepts it.
    if (z.im == 0.0) {
        PushNumber(z.re);
        return;
    }
    VmValue* node = WritableNode();
    if (node == nullptr) return;
    node->kind = kVmComplex;
    node->complex = z;
    node->number = 0.0;
    node->integerPart = 0;
    node->text[0] = 0;
    Advance();
}

// With copy false the stack takes m over, and it is freed here on the paths that do not store it;
// the caller must not use it afterwards. With copy true the caller keeps m. A 1 by 1 matrix is
// pushed as its single element.
void PushMatrix(MatrixValue* m, bool copy)
{
    if (m == nullptr) {
        PushNumber(kErrorValue);
        return;
    }
    if (m->rows == 1 && m->cols == 1) {
        if (m->kind == kComplexMatrixKind) {
            const ComplexNumber z = ComplexElements(m)[0];
            VmValue* node = WritableNode();
            if (node != nullptr) {
                node->kind = kVmComplex;
                node->complex = z;
                node->number = 0.0;
                node->integerPart = 0;
                node->signMark = gRun->signMark;
                node->text[0] = 0;
                Advance();
            }
        } else {
            PushNumber(RealElements(m)[0]);
        }
        if (!copy) FreeMatrixValue(&m);
        return;
    }
    VmValue* node = WritableNode();
    if (node == nullptr) {
        if (!copy) FreeMatrixValue(&m);
        return;
    }
    node->kind = kVmMatrix;
    node->number = 0.0;
    node->integerPart = 0;
    node->text[0] = 0;
    if (copy) {
        // If the copy fails, or the run had already failed, the slot is still pushed, without a
        // matrix, so the depth stays as the caller expects.
        if (gRun->ok && !CopyMatrixValue(&node->matrix, m)) gRun->ok = false;
    } else {
        node->matrix = m;
    }
    Advance();
}

double PopNumber()
{
    VmValue* node = StepBack();
    if (node == nullptr) return 0.0;
    // A value of the wrong kind is consumed all the same; the depth has already gone down.
    if (node->kind != kVmNumber) {
        gRun->ok = false;
        return 0.0;
    }
    // The popped mark becomes the run's, and the next number pushed carries it on.
    gRun->signMark = node->signMark;
    return node->number;
}

int32_t PopInteger()
{
    VmValue* node = StepBack();
    if (node == nullptr) return 0;
    // integerPart is 0 for numbers out of range, so they are refused here rather than passed off
    // as 0. 2.9 pops as 2.
    if (node->kind != kVmNumber || !(std::fabs(node->number) <= 2147483647.0)) {
        gRun->ok = false;
        return 0;
    }
    gRun->signMark = node->signMark;
    return node->integerPart;
}

void PopText(WideSpan text)
{
    VmValue* node = StepBack();
    if (node == nullptr) return;
    // On a failure text is left as the caller had it.
    if (node->kind != kVmText) {
        gRun->ok = false;
        return;
    }
    CopyOut(node->text, text);
}

bool PopNumberAndText(double& number, WideSpan text)
{
    VmValue* node = StepBack();
    const VmValue* from = node != nullptr ? node : BaseNode();
    if (from == nullptr) {
        number = 0.0;
        text.terminate(0);
        return false;
    }
    number = from->number;
    CopyOut(from->text, text);
    // A text is no failure here: both fields are filled, and the result tells whether the number
    // is the one that counts.
    return from->kind == kVmNumber;
}

void PopValue(double& number, WideSpan text, MatrixValue*& matrix, ComplexNumber& complex,
              uint8_t& kind)
{
    matrix = nullptr;
    VmValue* node = StepBack();
    const VmValue* from = node != nullptr ? node : BaseNode();
    if (from == nullptr) {
        number = 0.0;
        text.terminate(0);
        complex = {0.0, 0.0};
        kind = kVmText;
        return;
    }
    number = from->number;
    CopyOut(from->text, text);
    complex = from->complex;
    kind = from->kind;
    if (from->kind == kVmMatrix && from->matrix != nullptr) {
        // The caller receives a matrix of its own and has to free it; the original stays with the
        // slot.
        if (!CopyMatrixValue(&matrix, from->matrix)) gRun->ok = false;
    }
    // PushMatrix stores a single complex element as it is, even with a zero imaginary part; here
    // it becomes a plain number.
    if (kind == kVmComplex && complex.im == 0.0) {
        kind = kVmNumber;
        number = complex.re;
    }
}

uint32_t StackDepth()
{
    return gDepth;
}

void SetStackDepth(uint32_t depth)
{
    EnsureBase();
    // Only ever lowers the depth. Matrices in the dropped slots remain until those slots are
    // reused or the module closes.
    if (gDepth > depth) gDepth = depth;
}

uint32_t StackNodeCount()
{
    return gNodeCount;
}

void SetCellInEvaluation(int32_t index, int32_t column, int32_t row)
{
    if (index < 1 || index > kCellsInEvaluationMax) return;
    gCells[index] = {column, row};
}

bool IsCellInEvaluation(int32_t column, int32_t row)
{
    // Column -1 never counts as being evaluated, whatever the list holds.
    if (column == -1) return false;
    for (int32_t i = 1; i <= CellsInEvaluationCount && i <= kCellsInEvaluationMax; ++i)
        if (gCells[i].column == column && gCells[i].row == row) return true;
    return false;
}

bool GetCellInEvaluation(int32_t index, int32_t& column, int32_t& row)
{
    if (index < 1 || index > CellsInEvaluationCount || index > kCellsInEvaluationMax) return false;
    column = gCells[index].column;
    row = gCells[index].row;
    return true;
}

void OrderIntPair(int32_t& a, int32_t& b)
{
    if (a >= b) {
        const int32_t t = a;
        a = b;
        b = t;
    }
}

void InitFormulaMachineModule()
{
    EnsureBase();
    static bool registered = false;
    // Initialisation may run repeatedly, but the exit handler is registered once.
    if (!registered) RegisterModuleExit(CloseFormulaMachine);
    registered = true;
}

void CloseFormulaMachine()
{
    // The slots hold plain pointers, so clearing the vector alone would lose their matrices.
    for (VmValue& value : gValues) FreeMatrixValue(&value.matrix);
    gValues.clear();
    gValues.shrink_to_fit();
    gDepth = 0;
    gNodeCount = 0;
    FreeMatrixValue(&VmResultMatrix);
}
