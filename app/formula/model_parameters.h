// The parameters of the model formula last compiled in model mode: one slot
// per distinct name (case ignored), in order of first appearance, at most
// 24; and the three texts that "&X", "&Y" and "&FILTER" stand for in the
// expressions of the nonlinear regression.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

constexpr uint32_t kModelParameterSlots = 24;
constexpr uint32_t kModelParameterNameCapacity = 64;
constexpr uint8_t kNoModelParameter = 255;

struct ModelParameter {
    double Value; // a new slot holds the missing real
    double StandardError;
    WCHAR Name[kModelParameterNameCapacity];
    WCHAR StartText[kModelParameterNameCapacity];
};

void InitModelParameterTableModule();
// Count 0; takes the block of slots the first time.
void ResetModelParameterTable();
// The slot of the name, or false and kNoModelParameter.
bool FindModelParameter(WideView name, uint8_t& index);
// The slot of the name, appended when new; kNoModelParameter when the table
// has no block or is full.
uint8_t FindOrAddModelParameter(WideView name);
int32_t ModelParameterCount();
// The slot, or null beyond the count.
ModelParameter* GetModelParameter(uint32_t index);
// Resets the table and compiles the text as a model (model and X mode) for
// no cell; the table then holds exactly the parameters of this formula.
bool CompileModelFormula(WideView text, uint8_t* code, uint32_t codeCapacity, uint16_t& length);
// Copies the slots in use into dest; returns their count.
int32_t CopyModelParameters(ModelParameter (&dest)[kModelParameterSlots]);
// The parameter names of the formula, a TAB between two names; a formula
// that fails lists the names collected before the error.
void ListModelParameterNames(WideView formula, WideSpan text);

// Advances the worksheet's change counter when a parameter is added; the
// worksheet fills it at start-up (nothing is counted before).
void SetModelParameterChangeHook(void (*bumpChangeCounter)());

// The macro texts of macro mode, each at most 263 characters.
enum class MacroText : uint8_t { X = 0, Y = 1, Filter = 2 };
void SetMacroText(MacroText which, WideView text);
WideView GetMacroText(MacroText which);
