#include "app/formula/value_stack.h"

#include <cmath>
#include <new>

#include "app/base/module_exit.h"
#include "app/formula/checked_math.h"

MatrixValue* VmResultMatrix = nullptr;
ComplexNumber VmResultComplex = {0.0, 0.0};
uint8_t VmResultKind = 0;
int32_t CellsInEvaluationCount = 0;

namespace {

VmValue* gBase = nullptr;
VmValue* gTop = nullptr; // the free node the next push writes
uint32_t gDepth = 0;     // values below the top
uint32_t gNodeCount = 0;
VmRunState gOutside;
VmRunState* gRun = &gOutside;

struct CellPair {
    int32_t column;
    int32_t row;
};
CellPair gCells[kCellsInEvaluationMax + 1];

void ResetNode(VmValue* node)
{
    node->kind = kVmText;
    node->integerPart = 0;
    node->number = 0.0;
    if (node->matrix != nullptr) FreeMatrixValue(&node->matrix);
    node->complex = {0.0, 0.0};
    node->text[0] = 0;
    node->signMark = 1;
}

VmValue* NewNode()
{
    VmValue* node = new (std::nothrow) VmValue;
    if (node == nullptr) return nullptr;
    node->previous = nullptr;
    node->next = nullptr;
    node->matrix = nullptr;
    ResetNode(node);
    return node;
}

void EnsureBase()
{
    if (gBase != nullptr) return;
    gBase = NewNode();
    gTop = gBase;
    gDepth = 0;
    gNodeCount = gBase != nullptr ? 1 : 0;
}

// The node a push may write, or nil when the run has used its share or
// memory ran out (the evaluation then fails).
VmValue* WritableNode()
{
    EnsureBase();
    if (gTop == nullptr || gDepth >= gRun->floor + kValuesPerRun) {
        gRun->ok = false;
        return nullptr;
    }
    if (gTop->next == nullptr) {
        VmValue* node = NewNode();
        if (node == nullptr) {
            gRun->ok = false;
            return nullptr;
        }
        node->previous = gTop;
        gTop->next = node;
        ++gNodeCount;
    }
    if (gTop->matrix != nullptr) FreeMatrixValue(&gTop->matrix);
    return gTop;
}

void Advance()
{
    gTop = gTop->next;
    ++gDepth;
    ResetNode(gTop);
}

// The node holding the popped value, or nil for an empty stack (or a pop
// below the run's own values), which fails the evaluation.
VmValue* StepBack()
{
    EnsureBase();
    if (gTop == nullptr) {
        gRun->ok = false;
        return nullptr;
    }
    if (gTop->matrix != nullptr) FreeMatrixValue(&gTop->matrix);
    if (gTop->previous == nullptr || gDepth <= gRun->floor) {
        gRun->ok = false;
        return nullptr;
    }
    gTop = gTop->previous;
    --gDepth;
    return gTop;
}

void CopyText(WideView from, WCHAR* to)
{
    uint32_t n = 0;
    const uint32_t length = from.length();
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
    gRun = run != nullptr ? run : &gOutside;
    return old;
}

int32_t IntegerPartOf(double x)
{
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

bool ScaleTopNumber(double factor)
{
    if (gTop == nullptr || gTop->previous == nullptr || gDepth <= gRun->floor) return false;
    VmValue* top = gTop->previous;
    if (top->kind != kVmNumber || top->matrix != nullptr) return false;
    const double x = factor * top->number;
    top->number = x;
    top->integerPart = IntegerPartOf(x);
    top->signMark = gRun->signMark;
    top->complex = {0.0, 0.0};
    top->text[0] = 0;
    // The slot above as the push's advance leaves it.
    ResetNode(gTop);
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
    if (node->kind != kVmNumber) {
        gRun->ok = false;
        return 0.0;
    }
    gRun->signMark = node->signMark;
    return node->number;
}

int32_t PopInteger()
{
    VmValue* node = StepBack();
    if (node == nullptr) return 0;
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
    if (node->kind != kVmText) {
        gRun->ok = false;
        return;
    }
    CopyOut(node->text, text);
}

bool PopNumberAndText(double& number, WideSpan text)
{
    VmValue* node = StepBack();
    const VmValue* from = node != nullptr ? node : gBase;
    if (from == nullptr) {
        number = 0.0;
        text.terminate(0);
        return false;
    }
    number = from->number;
    CopyOut(from->text, text);
    return from->kind == kVmNumber;
}

void PopValue(double& number, WideSpan text, MatrixValue*& matrix, ComplexNumber& complex,
              uint8_t& kind)
{
    matrix = nullptr;
    VmValue* node = StepBack();
    const VmValue* from = node != nullptr ? node : gBase;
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
        if (!CopyMatrixValue(&matrix, from->matrix)) gRun->ok = false;
    }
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
    while (gDepth > depth && gTop != nullptr && gTop->previous != nullptr) {
        gTop = gTop->previous;
        --gDepth;
    }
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
    if (!registered) RegisterModuleExit(CloseFormulaMachine);
    registered = true;
}

void CloseFormulaMachine()
{
    VmValue* node = gBase;
    while (node != nullptr) {
        VmValue* next = node->next;
        FreeMatrixValue(&node->matrix);
        delete node;
        node = next;
    }
    gBase = nullptr;
    gTop = nullptr;
    gDepth = 0;
    gNodeCount = 0;
    FreeMatrixValue(&VmResultMatrix);
}
