// The statements that act on the worksheet, the document and the program's
// settings: set, delete, clear, insert, new, read, save, reset, import,
// randomize( and trimvar(. Each handler reads its own arguments at the
// run's position; in a skipped block it reads them and does nothing else.
//
// Files are touched only through the file layer and the document and data
// file readers, with the path as written: nothing here expands a name or
// passes one through a shell.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/script/script_interpreter.h"

// Modes of the shared handlers.
constexpr int32_t kScriptDelete = 0;
constexpr int32_t kScriptClear = 1;
constexpr int32_t kScriptInsert = 2;
constexpr int32_t kScriptRead = 0;
constexpr int32_t kScriptSave = 1;
constexpr int32_t kScriptReset = 2;
constexpr int32_t kScriptRandomize = 0;
constexpr int32_t kScriptTrimVariable = 1;

// What the commands reach above the script language; the program's wiring
// fills it. An empty entry is not done and the statement sets the error
// flag, so that no setting passes as changed when it was not.
struct ScriptCommandServices {
    // The frame's option defaults, over every option.
    bool (*ResetOptionsToDefaults)();
    // The colour schemes of the graphs back to the defaults.
    bool (*ResetGraphColourSchemes)();
    // The frame's client background: 0 the system's workspace colour, 1
    // white, 2 black, 3 gray.
    bool (*SetClientBackground)(int32_t choice);
    // A new empty document without the question about unsaved changes.
    bool (*NewDocumentFromScript)();
    // The document file and the data file readers, and the file layer's
    // delete, so that tests and the fuzz target can answer them.
    bool (*OpenDocumentFile)(WideView path);
    bool (*SaveDocument)(WideView path);
    bool (*OpenFileByType)(WideView path);
    bool (*DeleteFile)(WideView path);
};
void SetScriptCommandServices(const ScriptCommandServices& services);
const ScriptCommandServices& GetScriptCommandServices();
// The document, data file and file layer entries of the services filled
// with this program's own readers and writers.
ScriptCommandServices DocumentScriptCommandServices();

// The worksheet's automatic recalculation and the alert-error flag as the
// set statement leaves them.
extern bool ScriptAutoCalculation;
extern bool ScriptAlertError;

void ExecuteSetStatement(ScriptBlock& block);
void ExecuteDeleteStatement(ScriptBlock& block, int32_t mode, int32_t keywordLength);
void ExecuteNewStatement(ScriptBlock& block);
void ExecuteDocumentStatement(ScriptBlock& block, int32_t mode, int32_t keywordLength);
// Called after "import " was passed.
void ExecuteImportStatement(ScriptBlock& block);
void ExecuteRandomizeOrTrim(ScriptBlock& block, int32_t mode, int32_t keywordLength);

// Argument readers of randomize( and trimvar(: up to a stop character (not
// passed); "" and '' read as empty.
bool ReadPlainArgument(std::u16string_view stops, WideSpan buffer);
// A workspace variable's text in place of its name.
bool ReadTextArgument(std::u16string_view stops, WideSpan buffer);
bool ReadNumberArgument(std::u16string_view stops, double& number);

void InitScriptCommandsModule();
