// What the tests of the variables and filters lists and of their dialogs
// share: a document with the English strings, the worksheet's hooks that
// keep the lists in step with the headers, both lists empty at the start and
// at the end, and the alphabetical order on (tests may turn it off).
#pragma once

#include "app/base/ui_strings.h"
#include "app/document/document_file.h"
#include "app/document/variables_list.h"
#include "app/worksheet/document_hooks.h"
#include "common/english_bundle.h"
#include "doubles/seam_doubles.h"
#include "tests/app/document/document_fixture.h"

namespace document_test {

class VariablesListTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        WorksheetDocumentHooks hooks{};
        hooks.SetDocumentModified = SetDocumentModified;
        hooks.ClearSelection = ClearSelection;
        hooks.SyncVariableWithColumn = SyncVariableWithColumn;
        hooks.ClearVariablesList = ClearVariablesOrFilters;
        SetWorksheetDocumentHooks(hooks);
        ClearVariablesOrFilters(kVariablesList);
        ClearVariablesOrFilters(kFiltersList);
        InitVariablesListModule();
        alphabetical_ = 1;
        SetListVariablesAlphabeticallySource(&alphabetical_);
        DocumentLoading = false;
    }
    void TearDown() override
    {
        ClearVariablesOrFilters(kVariablesList);
        ClearVariablesOrFilters(kFiltersList);
        SetListVariablesAlphabeticallySource(nullptr);
        UseTestStrings();
        if (english_) FreeLibrary(english_);
        english_ = nullptr;
        DocumentLoading = false;
        DocumentTest::TearDown();
    }

    HMODULE english_ = nullptr;
    uint8_t alphabetical_ = 1;
};

} // namespace document_test
