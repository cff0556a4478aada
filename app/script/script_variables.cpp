/*
 * Keeps the workspace variables in a singly linked list and offers them to the formula machine and
 * compiler through service records. A look-up walks from gHead and gives out a pointer to the
 * record inside the node; the setters change that record in place, queue its row in the workspace
 * list and, except for a clear or a stamped matrix, advance the change counter. Adding or removing
 * nodes also advances gListGeneration. A record pointer is good only until its variable is deleted
 * or the list is cleared.
 */
#include "app/script/script_variables.h"

#include <cstddef>
#include <new>

#include "app/base/number_format.h"
#include "app/base/string_compare.h"
#include "app/formula/formula_compiler.h"
#include "app/matrix/matrix_value.h"
#include "app/script/script_functions.h"
#include "app/script/script_names.h"
#include "app/script/script_trust.h"
#include "app/script/script_variables_list.h"
#include "app/worksheet/worksheet_store.h"

namespace {

// ScriptVariable stands first, so the machine's record and its node share
// an address.
struct VariableNode {
    ScriptVariable value;
    VariableNode* next;
    NameString name;
    uint32_t nameLength;
    uint32_t listItem;
};
static_assert(offsetof(VariableNode, value) == 0);

VariableNode* gHead = nullptr;
double gFormulaX = 0.0;
uint64_t gListGeneration = 1;

// Valid only for a record that sits inside a VariableNode; a ScriptVariable made elsewhere has no
// next, name or row identifier around it.
const VariableNode* NodeOf(const ScriptVariable* variable)
{
    return reinterpret_cast<const VariableNode*>(variable);
}

// The variable's row in the workspace list of the script window; nothing
// while the window is closed.
uint32_t InsertListRow(WideView name) { return InsertWorkspaceRow(name); }
void DeleteListRow(uint32_t item) { DeleteWorkspaceRow(item); }

// Names are compared ignoring case by the locale; two plain ASCII names
// need no collation for that.
// The lengths are known to the caller: a look-up measures its name once,
// and each node keeps the length of its own.
bool SameName(WideView stored, uint32_t storedLength, WideView name, uint32_t nameLength)
{
    const uint32_t n = storedLength;
    // Unequal lengths do not settle the matter here: the locale comparison has the last word on
    // them.
    if (n != nameLength) return StringsEqualNoCase(stored, name);
    const WCHAR* a0 = stored.data();
    const WCHAR* b0 = name.data();
    for (uint32_t i = 0; i < n; ++i) {
        WCHAR a = a0[i], b = b0[i];
        // One unit at 0x80 or above hands both whole names to the locale comparison, including the
        // part already matched.
        if (a >= 0x80 || b >= 0x80) return StringsEqualNoCase(stored, name);
        // Lower case folds to upper by subtracting 32, so 'a' (97) becomes 'A' (65); digits and
        // punctuation are left as they are.
        if (a >= u'a' && a <= u'z') a = WCHAR(a - 32);
        if (b >= u'a' && b <= u'z') b = WCHAR(b - 32);
        if (a != b) return false;
    }
    return true;
}

void Unlink(ScriptVariable* v)
{
    v->linkedColumn = kScriptVariableUnlinked;
    v->linkedRow = kScriptVariableUnlinked;
    v->state = 0;
}

// Leaves number, complex and kind as they were, so each caller has to set the kind afterwards.
void FreeValue(ScriptVariable* v)
{
    FreeMatrixValue(&v->matrix);
    v->text[0] = 0;
}

// The caller has already taken the node off the list. Deleting the row also drops the pointer the
// list may hold for a waiting value, which has to happen before the node is freed.
void FreeNode(VariableNode* node)
{
    DeleteListRow(node->listItem);
    FreeMatrixValue(&node->value.matrix);
    delete node;
}

} // namespace

ScriptVariable* FindScriptVariable(WideView name)
{
    const uint32_t length = name.length();
    if (length == 0) return nullptr;
    for (VariableNode* node = gHead; node != nullptr; node = node->next)
        if (SameName(node->name, node->nameLength, name, length)) return &node->value;
    return nullptr;
}

ScriptVariable* FindOrAddScriptVariable(WideView name)
{
    if (ScriptVariable* found = FindScriptVariable(name)) return found;
    return AddScriptVariable(name);
}

ScriptVariable* AddScriptVariable(WideView name)
{
    // A name beyond kNameLength is refused rather than cut, so a variable is never stored under a
    // shortened name.
    if (name.length() == 0 || name.length() > kNameLength) return nullptr;
    VariableNode* node = new (std::nothrow) VariableNode{};
    if (node == nullptr) return nullptr;
    CopyString(node->name, name);
    node->nameLength = node->name.length();
    node->value.number = 0.0;
    node->value.kind = kScriptNumber;
    Unlink(&node->value);
    node->next = gHead;
    gHead = node;
    // 0 while the script window is closed; FillWorkspaceList hands out the identifier later.
    node->listItem = InsertListRow(node->name);
    ++gListGeneration;
    BumpChangeCounter();
    return &node->value;
}

// With a non-empty text the number is still stored beside it, but the kind is text. The text must
// not be a view of the variable's own text, which is emptied before the copy.
void SetScriptVariableValue(ScriptVariable* variable, double number, WideView text)
{
    if (variable == nullptr) return;
    FreeValue(variable);
    Unlink(variable);
    variable->number = number;
    if (text.length() > 0) {
        CopyString(WideSpan(variable->text), text);
        variable->kind = kScriptText;
    } else {
        variable->kind = kScriptNumber;
    }
    ShowWorkspaceValue(variable);
    BumpChangeCounter();
}

void SetScriptVariableNumber(ScriptVariable* variable, double number)
{
    SetScriptVariableValue(variable, number, WideView());
}

// An empty text stays a text here, whereas SetScriptVariableValue would take it as a number.
void SetScriptVariableText(ScriptVariable* variable, WideView text)
{
    if (variable == nullptr) return;
    FreeValue(variable);
    Unlink(variable);
    variable->number = kMissingReal;
    CopyString(WideSpan(variable->text), text);
    variable->kind = kScriptText;
    ShowWorkspaceValue(variable);
    BumpChangeCounter();
}

bool SetScriptVariableMatrix(ScriptVariable* variable, const MatrixValue* matrix, uint64_t stamp,
                             int32_t column, int32_t row)
{
    if (variable == nullptr || matrix == nullptr) return false;
    if (matrix != variable->matrix) {
        MatrixValue* copy = nullptr;
        // The copy is made before the old matrix is freed, so a failure leaves the old value
        // standing.
        if (!CopyMatrixValue(&copy, matrix)) return false;
        FreeMatrixValue(&variable->matrix);
        variable->matrix = copy;
    }
    variable->text[0] = 0;
    variable->number = 0.0;
    variable->kind = kScriptMatrix;
    variable->state = stamp;
    variable->linkedColumn = column;
    variable->linkedRow = row;
    ShowWorkspaceValue(variable);
    // A matrix stored with a stamp does not advance the change counter; only an unstamped one
    // counts as a change.
    if (stamp == 0) BumpChangeCounter();
    return true;
}

// On true the variable owns the matrix and the caller must not free it; on false it stays with the
// caller.
bool AdoptScriptVariableMatrix(ScriptVariable* variable, MatrixValue* matrix)
{
    if (variable == nullptr || matrix == nullptr) return false;
    // Handing back the variable's own matrix must not free it, or the next line would store a
    // dangling pointer.
    if (matrix != variable->matrix) FreeMatrixValue(&variable->matrix);
    variable->matrix = matrix;
    variable->text[0] = 0;
    variable->number = 0.0;
    variable->kind = kScriptMatrix;
    Unlink(variable);
    ShowWorkspaceValue(variable);
    BumpChangeCounter();
    return true;
}

void NoteScriptVariableMatrixChanged(ScriptVariable* variable)
{
    if (variable == nullptr) return;
    Unlink(variable);
    ShowWorkspaceValue(variable);
    BumpChangeCounter();
}

void SetScriptVariableComplex(ScriptVariable* variable, const ComplexNumber& complex)
{
    if (variable == nullptr) return;
    FreeValue(variable);
    Unlink(variable);
    variable->number = 0.0;
    variable->complex = complex;
    variable->kind = kScriptComplex;
    ShowWorkspaceValue(variable);
    BumpChangeCounter();
}

// Unlike the value setters, this does not advance the change counter.
void ClearScriptVariableValue(ScriptVariable* variable)
{
    if (variable == nullptr) return;
    FreeValue(variable);
    Unlink(variable);
    variable->number = kMissingReal;
    variable->kind = kScriptText;
    ShowWorkspaceValue(variable);
}

ScriptVariable* ClearScriptVariable(WideView name)
{
    ScriptVariable* variable = FindScriptVariable(name);
    ClearScriptVariableValue(variable);
    return variable;
}

bool DeleteScriptVariable(WideView name)
{
    const uint32_t length = name.length();
    if (length == 0) return false;
    // Walks by the address of the link rather than by node, so the head and a node further down
    // are removed by the same assignment.
    VariableNode** link = &gHead;
    while (*link != nullptr && !SameName((*link)->name, (*link)->nameLength, name, length))
        link = &(*link)->next;
    if (*link == nullptr) return false;
    VariableNode* node = *link;
    *link = node->next;
    FreeNode(node);
    ++gListGeneration;
    BumpChangeCounter();
    return true;
}

void ClearAllScriptVariables()
{
    while (gHead != nullptr) {
        VariableNode* node = gHead;
        // The head moves on before the node is freed, since next is read from that node.
        gHead = node->next;
        FreeNode(node);
    }
    ++gListGeneration;
}

ScriptVariable* FirstScriptVariable() { return gHead != nullptr ? &gHead->value : nullptr; }

// Reads the link out of the given node, so a loop that deletes variables has to fetch the next one
// first.
ScriptVariable* NextScriptVariable(const ScriptVariable* variable)
{
    const VariableNode* next = variable != nullptr ? NodeOf(variable)->next : nullptr;
    return next != nullptr ? const_cast<ScriptVariable*>(&next->value) : nullptr;
}

WideView ScriptVariableName(const ScriptVariable* variable)
{
    return variable != nullptr ? WideView(NodeOf(variable)->name) : WideView();
}

uint64_t ScriptVariableListGeneration() { return gListGeneration; }

uint32_t ScriptVariableListItem(const ScriptVariable* variable)
{
    return variable != nullptr ? NodeOf(variable)->listItem : 0;
}

void SetScriptVariableListItem(ScriptVariable* variable, uint32_t item)
{
    if (variable != nullptr) reinterpret_cast<VariableNode*>(variable)->listItem = item;
}

void SetFormulaX(double x) { gFormulaX = x; }
double GetFormulaX() { return gFormulaX; }

void InitScriptVariables()
{
    ClearAllScriptVariables();
    gFormulaX = 0.0;
}

ScriptVariableServices WorkspaceVariableServices()
{
    // Starts from the record in force, so the members not set here keep their present functions.
    ScriptVariableServices variables = GetScriptVariableServices();
    variables.FindScriptVariable = FindScriptVariable;
    // The machine's service clears by record, hence ClearScriptVariableValue and not the function
    // that looks up a name.
    variables.ClearScriptVariable = ClearScriptVariableValue;
    variables.FindOrAddScriptVariable = FindOrAddScriptVariable;
    variables.SetScriptVariableMatrix = SetScriptVariableMatrix;
    variables.CallUserFunction = CallUserFunction;
    variables.RunScriptText = RunScriptText;
    variables.ScriptBlockRefused = NoteScriptBlockRefused;
    return variables;
}

void AddScriptCompilerServices(FormulaCompilerServices& services)
{
    // The compiler only learns whether the name exists; it gets no pointer that a later deletion
    // could leave dangling.
    services.FindScriptVariable = [](WideView name) { return FindScriptVariable(name) != nullptr; };
    services.IsValidVariableName = IsValidVariableName;
    services.FindUserFunction = FindUserFunctionForCompiler;
    services.GetFormulaX = GetFormulaX;
}
