// The variables and filters lists over a real worksheet: the order names
// are kept in, labels and value labels, headers typed into the sheet, both
// orders of the names, the titles composed from labels, the question
// before the header row is taken over, and what marks the document
// modified.
#include "app/base/ui_strings.h"
#include "app/document/document_file.h"
#include "app/document/variables_list.h"
#include "common/english_bundle.h"
#include "platform/dialog.h"
#include "tests/app/document/stream_document_fixture.h"
#include "tests/app/document/variables_fixture.h"
#include "lang/document_ids.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace document_test {
namespace {

using Names = std::vector<std::u16string>;

class VariablesList : public VariablesListTest
{
protected:
    static std::vector<std::u16string> Listed(int32_t kind)
    {
        std::vector<std::u16string> names;
        for (const ListEntry* e = FirstListEntry(kind); e; e = e->next)
            names.emplace_back(TextOf(e->name).view());
        return names;
    }
    static std::vector<std::u16string> Iterated(int32_t kind)
    {
        std::vector<std::u16string> names;
        bool first = true;
        NameString name;
        while (NextVariableOrFilterName(kind, first, name)) names.emplace_back(name.view());
        return names;
    }
    static std::u16string Label(int32_t kind, bool fallBack, std::u16string_view name, bool& found)
    {
        NameString label;
        found = GetVariableOrFilterLabel(kind, fallBack, WideView(name), label);
        return std::u16string(label.view());
    }
    static std::u16string Ui(uint32_t id)
    {
        NameString text;
        LoadUiString(id, text);
        return std::u16string(text.view());
    }

};

TEST_F(VariablesList, NamesAreKeptInCaseInsensitiveOrderWithMonthsInCalendarOrder)
{
    const struct {
        std::vector<std::u16string> added;
        Names kept;
    } cases[] = {
        {{u"b", u"A", u"c"}, {u"A", u"b", u"c"}},
        {{u"April", u"December", u"January", u"March"}, {u"January", u"March", u"April", u"December"}},
        // Leading spaces go; a name listed already (ignoring case) is not
        // added again; empty names never are.
        {{u"  Age", u"AGE", u"   ", u""}, {u"Age"}},
    };
    for (const auto& c : cases) {
        ClearVariablesOrFilters(kVariablesList);
        for (const auto& name : c.added) AddVariableOrFilter(kVariablesList, WideView(name));
        EXPECT_EQ(Listed(kVariablesList), c.kept) << std::string(c.added[0].begin(), c.added[0].end());
    }
    // While a document is read every name read is an entry of its own, in
    // front of the equal one.
    ClearVariablesOrFilters(kVariablesList);
    AddVariableOrFilter(kVariablesList, u"Age");
    DocumentLoading = true;
    AddVariableOrFilter(kVariablesList, u"AGE");
    DocumentLoading = false;
    EXPECT_EQ(Listed(kVariablesList), (Names{u"AGE", u"Age"}));
    // The two lists are apart.
    AddVariableOrFilter(kFiltersList, u"SEX=1");
    EXPECT_EQ(Listed(kFiltersList), (Names{u"SEX=1"}));
    EXPECT_EQ(CountListEntries(kVariablesList), 2u);
}

TEST_F(VariablesList, LabelsWithAndWithoutFallback)
{
    AddVariableOrFilter(kVariablesList, u"x");
    SetVariableOrFilterLabel(kVariablesList, u"ALB", u"Albumin", -1);
    const struct {
        std::u16string_view name;
        bool fallBack;
        std::u16string label;
        bool found;
    } cases[] = {
        {u"X", true, u"X", false},           // listed, no label: the name as given
        {u"X", false, u"", false},
        {u"Unlisted", true, u"Unlisted", false},
        {u"Unlisted", false, u"", false},
        {u"  alb", true, u"Albumin", true},  // trimmed, case ignored
        {u"alb", false, u"Albumin", true},
        {u"   ", true, u"", false},
    };
    for (const auto& c : cases) {
        bool found = true;
        EXPECT_EQ(Label(kVariablesList, c.fallBack, c.name, found), c.label);
        EXPECT_EQ(found, c.found);
    }
    // A filter does not take a variable's label.
    bool found = true;
    EXPECT_EQ(Label(kFiltersList, true, u"ALB", found), u"ALB");
    EXPECT_FALSE(found);
    // An empty label takes it away; the select flag changes only when given.
    SetVariableOrFilterLabel(kVariablesList, u"ALB", u"", 1);
    EXPECT_EQ(Label(kVariablesList, false, u"ALB", found), u"");
    EXPECT_TRUE(GetVariableSelectFlag(u" ALB "));
    SetVariableOrFilterLabel(kVariablesList, u"ALB", u"Albumin", -1);
    EXPECT_TRUE(GetVariableSelectFlag(u"ALB"));
}

TEST_F(VariablesList, ValueLabelsMatchNumbersExactlyAndTextCodesIgnoringCase)
{
    AddVariableOrFilter(kVariablesList, u"GROUP");
    ListEntry* e = FindVariable(u"group");
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(SetValueLabel(e, kTextCodeValue, u"2", u"Text two"));
    ASSERT_TRUE(SetValueLabel(e, 2.0, u"", u"Two"));
    ASSERT_TRUE(SetValueLabel(e, kTextCodeValue, u"YES", u"Yes"));
    ASSERT_TRUE(SetValueLabel(e, 3.0, u"", u""));
    const struct {
        double value;
        std::u16string_view text;
        bool found;
        std::u16string label;
        int32_t position;
    } cases[] = {
        {2.0, u"", true, u"Two", 1},                 // not the text item "2"
        {kTextCodeValue, u"yes", true, u"Yes", 2},   // the text item YES
        {-kTextCodeValue, u"2", true, u"Text two", 0},
        {3.0, u"", false, u"", kNoValueLabelPosition}, // an item without label
        {4.0, u"", false, u"", kNoValueLabelPosition},
        {kTextCodeValue, u"no", false, u"", kNoValueLabelPosition},
    };
    for (const auto& c : cases) {
        NameString label;
        int32_t position = -1;
        EXPECT_EQ(FindValueLabel(e, c.value, WideView(c.text), label, position), c.found) << c.value;
        EXPECT_EQ(std::u16string(label.view()), c.label);
        EXPECT_EQ(position, c.position);
    }
    // A value stored again is replaced where it stands.
    ASSERT_TRUE(SetValueLabel(e, 2.0, u"", u"Deux"));
    NameString label;
    int32_t position = -1;
    EXPECT_TRUE(FindValueLabel(e, 2.0, u"", label, position));
    EXPECT_EQ(std::u16string(label.view()), u"Deux");
    EXPECT_EQ(position, 1);
    // Walked in the order added, numbers written with their decimals.
    ASSERT_TRUE(SetValueLabel(e, 0.125, u"", u"Eighth"));
    std::vector<std::u16string> walked;
    bool first = true;
    double value = 0.0;
    NameString text;
    while (NextValueLabel(e, first, value, text, label))
        walked.push_back(std::u16string(text.view()) + u"=" + std::u16string(label.view()));
    EXPECT_EQ(walked, (std::vector<std::u16string>{u"2=Text two", u"2=Deux", u"YES=Yes", u"3=", u"0.125=Eighth"}));
    EXPECT_FALSE(SetValueLabel(nullptr, 1.0, u"", u"One"));
}

TEST_F(VariablesList, AHeaderTypedIntoTheSheetKeepsItsVariableInStep)
{
    Text(0, 0, u"AGE");
    ASSERT_EQ(Listed(kVariablesList), (Names{u"AGE"}));
    SetVariableOrFilterLabel(kVariablesList, u"AGE", u"Age in years", -1);
    const struct {
        std::u16string_view header;
        Names names;
        std::u16string label;
    } steps[] = {
        {u"AGE2", {u"AGE2"}, u"Age in years2"}, // the old label where the old name stood
        {u"AGE2", {u"AGE2"}, u"Age in years2"}, // unchanged
        {u"WEIGHT", {u"WEIGHT"}, u"WEIGHT"},    // no old name in the new: the new itself
        {u"", {}, u""},                          // cleared: the variable goes
    };
    for (const auto& s : steps) {
        if (s.header.empty()) ClearCell(0, 0);
        else Text(0, 0, s.header);
        EXPECT_EQ(Listed(kVariablesList), s.names) << std::string(s.header.begin(), s.header.end());
        bool found = false;
        EXPECT_EQ(Label(kVariablesList, false, s.header, found), s.label);
    }
    // While a document is read, the headers it stores rename nothing.
    DocumentLoading = true;
    Text(1, 0, u"HEIGHT");
    DocumentLoading = false;
    EXPECT_TRUE(Listed(kVariablesList).empty());
}

// The headers of a whole sheet entered at once give the list that
// entering them column by column gives: the same names in the same order,
// months in calendar order, a name given twice (ignoring case) once in the
// spelling of its first column, blank headers none; into a list that holds
// names already as well.
TEST_F(VariablesList, AWholeHeaderRowEntersAsColumnByColumn)
{
    const std::vector<std::u16string> headers = {u"weight", u"March", u"Age", u"", u"AGE", u"  b  ", u"January",
                                                 u"a", u"age", u"V10", u"V2", u"V1", u"December", u"   ", u"x"};
    SuspendHeaderSync = true;
    for (size_t c = 0; c < headers.size(); ++c) {
        if (headers[c].empty()) continue;
        Text(static_cast<int32_t>(c), 0, headers[c]);
    }
    SuspendHeaderSync = false;
    const int32_t last = static_cast<int32_t>(headers.size()) - 1;
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "into a list with names" : "into an empty list");
        ClearVariablesOrFilters(kVariablesList);
        if (listed) AddVariableOrFilter(kVariablesList, u"Height");
        for (int32_t c = 0; c <= last; ++c) SyncVariableWithColumn(WideView(), c);
        const Names oneByOne = Listed(kVariablesList);
        ClearVariablesOrFilters(kVariablesList);
        if (listed) AddVariableOrFilter(kVariablesList, u"Height");
        SyncVariablesWithColumns(last);
        EXPECT_EQ(Listed(kVariablesList), oneByOne);
        EXPECT_EQ(std::count(oneByOne.begin(), oneByOne.end(), u"Age"), 1);
        EXPECT_EQ(std::find(oneByOne.begin(), oneByOne.end(), u"AGE"), oneByOne.end());
    }
}

TEST_F(VariablesList, NamesComeAlphabeticallyOrInColumnOrder)
{
    Text(0, 0, u"Z");
    Text(5, 0, u"A");
    AddVariableOrFilter(kVariablesList, u"M");
    AddVariableOrFilter(kFiltersList, u"Z>1");
    AddVariableOrFilter(kFiltersList, u"A>1");
    EXPECT_EQ(Iterated(kVariablesList), (Names{u"A", u"M", u"Z"}));
    alphabetical_ = 0;
    EXPECT_EQ(Iterated(kVariablesList), (Names{u"Z", u"A", u"M"}));
    // Filters are always alphabetical.
    EXPECT_EQ(Iterated(kFiltersList), (Names{u"A>1", u"Z>1"}));
    // A header the data changed is read again at the next walk.
    Text(6, 0, u"M");
    EXPECT_EQ(Iterated(kVariablesList), (Names{u"Z", u"A", u"M"}));
    // A header naming a listed variable adds no second one.
    EXPECT_EQ(CountListEntries(kVariablesList), 3u);
    Text(1, 0, u"M2");
    EXPECT_EQ(Iterated(kVariablesList), (Names{u"Z", u"M2", u"A", u"M"}));
}

// A walk in column order after a variable was removed and the document
// saved: the cached order must not hold the removed entry (under the
// sanitizer a stale one is a read of freed memory).
TEST_F(VariablesList, RemovedEntriesLeaveNoCursorOrCachedOrderBehind)
{
    alphabetical_ = 0;
    Text(0, 0, u"A");
    Text(1, 0, u"B");
    AddVariableOrFilter(kVariablesList, u"C");
    EXPECT_EQ(Iterated(kVariablesList), (Names{u"A", u"B", u"C"}));
    DeleteVariableOrFilter(kVariablesList, u"b");
    SetDocumentModified(false); // saved
    EXPECT_EQ(Iterated(kVariablesList), (Names{u"A", u"C"}));
    RemoveListEntry(kVariablesList, FindVariable(u"C"));
    SetDocumentModified(false);
    EXPECT_EQ(Iterated(kVariablesList), (Names{u"A"}));

    // The alphabetical cursor on a removed entry ends the walk.
    alphabetical_ = 1;
    AddVariableOrFilter(kVariablesList, u"D");
    bool first = true;
    NameString name;
    ASSERT_TRUE(NextVariableOrFilterName(kVariablesList, first, name));
    RemoveListEntry(kVariablesList, FindVariable(u"A"));
    EXPECT_FALSE(NextVariableOrFilterName(kVariablesList, first, name));

    // So does the value-label cursor on labels freed.
    ListEntry* d = FindVariable(u"D");
    ASSERT_TRUE(SetValueLabel(d, 1.0, u"", u"One"));
    ASSERT_TRUE(SetValueLabel(d, 2.0, u"", u"Two"));
    first = true;
    double value = 0.0;
    NameString text, label;
    ASSERT_TRUE(NextValueLabel(d, first, value, text, label));
    FreeValueLabels(d);
    EXPECT_FALSE(NextValueLabel(d, first, value, text, label));
}

TEST_F(VariablesList, MutationsThatChangeTheListsMarkTheDocumentModified)
{
    Text(0, 0, u"AGE");
    AddVariableOrFilter(kFiltersList, u"SEX=1");
    SetVariableOrFilterLabel(kVariablesList, u"AGE", u"Age", 0);
    ASSERT_TRUE(SetValueLabel(FindVariable(u"AGE"), 1.0, u"", u"One"));
    VariableProperties record = DefaultVariableProperties();
    SetVariableProperties(u"AGE", record);
    VariableProperties other = record;
    other.numericFlags[0] = 1;
    const struct {
        const char* what;
        std::function<void()> change;
        bool marks;
    } cases[] = {
        {"new variable", [] { AddVariableOrFilter(kVariablesList, u"WEIGHT"); }, true},
        {"listed name", [] { AddVariableOrFilter(kVariablesList, u"age"); }, false},
        {"new label", [] { SetVariableOrFilterLabel(kVariablesList, u"AGE", u"Age in years", -1); }, true},
        {"same label", [] { SetVariableOrFilterLabel(kVariablesList, u"AGE", u"Age in years", -1); }, false},
        {"select flag", [] { SetVariableSelectFlag(u"AGE", true); }, true},
        {"same select flag", [] { SetVariableSelectFlag(u"AGE", true); }, false},
        {"new value label", [] { SetValueLabel(FindVariable(u"AGE"), 2.0, u"", u"Two"); }, true},
        {"changed value label", [] { SetValueLabel(FindVariable(u"AGE"), 1.0, u"", u"Uno"); }, true},
        {"same value label", [] { SetValueLabel(FindVariable(u"AGE"), 1.0, u"", u"Uno"); }, false},
        {"value labels freed", [] { FreeValueLabels(FindVariable(u"AGE")); }, true},
        {"changed properties", [&] { SetVariableProperties(u"AGE", other); }, true},
        {"same properties", [&] { SetVariableProperties(u"AGE", other); }, false},
        {"filter deleted", [] { DeleteVariableOrFilter(kFiltersList, u"SEX=1"); }, true},
        {"unlisted deleted", [] { DeleteVariableOrFilter(kFiltersList, u"SEX=2"); }, false},
        {"empty list cleared", [] { ClearVariablesOrFilters(kFiltersList); }, false},
        {"entry renamed", [] { SetListEntryName(FindVariable(u"WEIGHT"), u"HEIGHT"); }, true},
        {"same name", [] { SetListEntryName(FindVariable(u"HEIGHT"), u"HEIGHT"); }, false},
    };
    for (const auto& c : cases) {
        SetDocumentModified(false); // saved
        c.change();
        EXPECT_EQ(IsDataModified(), c.marks) << c.what;
    }
    // The reader's additions mark nothing.
    SetDocumentModified(false);
    DocumentLoading = true;
    AddVariableOrFilter(kVariablesList, u"READ");
    SetVariableOrFilterLabel(kVariablesList, u"READ", u"Read", 1);
    DocumentLoading = false;
    EXPECT_FALSE(IsDataModified());
}

TEST_F(VariablesList, PropertiesOfUnlistedAndUndefinedVariables)
{
    VariableProperties p{};
    p.numericCount = 9;
    EXPECT_FALSE(GetVariableProperties(u"NONE", p));
    EXPECT_TRUE(SamePropertiesRecord(p, VariableProperties{}));
    AddVariableOrFilter(kVariablesList, u"EVENT");
    EXPECT_FALSE(GetVariableProperties(u"event", p));
    EXPECT_EQ(p.numericCount, 2u);
    EXPECT_EQ(p.numericCodes[1], 1.0);
    EXPECT_EQ(p.numericFlags[1], 1);
    EXPECT_EQ(p.numericFlags[0], 0);
    VariableProperties stored{};
    stored.textCount = 1;
    CopyString(WideSpan(stored.textCodes[0]), u"dead");
    stored.textFlags[0] = 1;
    SetVariableProperties(u"EVENT", stored);
    EXPECT_TRUE(GetVariableProperties(u"EVENT", p));
    EXPECT_TRUE(SamePropertiesRecord(p, stored));
}

TEST_F(VariablesList, TitlesTakeTheLabels)
{
    SetVariableOrFilterLabel(kVariablesList, u"ALB", u"Albumin", -1);
    AddVariableOrFilter(kVariablesList, u"AGE");
    SetVariableOrFilterLabel(kFiltersList, u"SEX=1", u"Men", -1);
    const std::u16string join = Ui(IDS_TITLE_FILTER_JOIN);
    const std::u16string log = Ui(IDS_TITLE_LOG_SUFFIX);
    ASSERT_FALSE(join.empty());
    ASSERT_FALSE(log.empty());
    NameString out;
    ComposeVariablePairTitle(out, u"ALB", false, u"AGE", false, u"", u"SEX=1");
    EXPECT_EQ(std::u16string(out.view()), u"Albumin - AGE" + join + u"Men");
    ComposeVariablePairTitle(out, u"ALB", true, u"AGE", false, u"WEIGHT", u"");
    EXPECT_EQ(std::u16string(out.view()), u"Albumin" + log + u" - AGE, WEIGHT");
    ComposeTwoVariableTitle(out, u"ALB", false, u"", true, u"", u"AGE>40", u" / ");
    EXPECT_EQ(std::u16string(out.view()), u"Albumin" + join + u"AGE>40");
    ComposeVariableTitle(out, u"AGE", true, u"SEX=1");
    EXPECT_EQ(std::u16string(out.view()), u"AGE" + log + join + u"Men");
    ComposeCriterionTitle(out, u"Summary", u"SEX=1");
    EXPECT_EQ(std::u16string(out.view()), u"Summary" + join + u"SEX=1");
    ComposeCriterionTitle(out, u"Summary", u"");
    EXPECT_EQ(std::u16string(out.view()), u"Summary");
    NameString title;
    AppendFilterLabel(title, u"SEX=1");
    EXPECT_EQ(std::u16string(title.view()), u"Men");
    AppendFilterLabel(title, u"AGE>40");
    EXPECT_EQ(std::u16string(title.view()), u"Men\rAGE>40");
    // A title is cut at its buffer.
    WCHAR small[6] = {};
    ComposeVariablePairTitle(WideSpan(small), u"ALB", false, u"AGE", false, u"", u"");
    EXPECT_EQ(std::u16string(small, 5), u"Album");
}

TEST_F(VariablesList, TakingOverTheHeaderRowAsksFirstWhenNamesAreListed)
{
    Text(0, 0, u"WEIGHT");
    Text(2, 0, u"  GROUP");
    ClearVariablesOrFilters(kVariablesList);
    AddVariableOrFilter(kVariablesList, u"LOG(WEIGHT)");
    const struct {
        int button;
        bool result;
        Names names;
    } cases[] = {
        {IDCANCEL, false, {u"LOG(WEIGHT)"}},
        {IDNO, true, {u"GROUP", u"LOG(WEIGHT)", u"WEIGHT"}},
        {IDYES, true, {u"GROUP", u"WEIGHT"}},
    };
    for (const auto& c : cases) {
        ClearVariablesOrFilters(kVariablesList);
        AddVariableOrFilter(kVariablesList, u"LOG(WEIGHT)");
        QvClearDialogAnswers();
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(c.button);
        EXPECT_EQ(FillVariablesFromHeaders(true), c.result) << c.button;
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << c.button;
        EXPECT_EQ(Listed(kVariablesList), c.names) << c.button;
    }
    // Without ask, or with an empty list, nobody is asked.
    ClearVariablesOrFilters(kVariablesList);
    QvClearDialogAnswers();
    EXPECT_TRUE(FillVariablesFromHeaders(true));
    EXPECT_TRUE(FillVariablesFromHeaders(false));
    UINT failed[4] = {};
    EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u);
    EXPECT_EQ(Listed(kVariablesList), (Names{u"GROUP", u"WEIGHT"}));
}

// A document without variables of its own: its header row becomes its
// variables when it is opened, every header as read; merged into an open
// document it adds only the headers not listed there.
class VariablesFromHeaders : public StreamDocumentTest
{
protected:
    VariablesFromHeaders() : StreamDocumentTest("variables_from_headers", false, false) {}
    void SetUp() override
    {
        StreamDocumentTest::SetUp();
        WorksheetDocumentHooks hooks{};
        hooks.SetDocumentModified = SetDocumentModified;
        hooks.ClearSelection = ClearSelection;
        hooks.CloseAllNotes = CloseAllNotes;
        hooks.RebuildNavigator = FreeSavedAnalysisList;
        hooks.SyncVariableWithColumn = SyncVariableWithColumn;
        hooks.ClearVariablesList = ClearVariablesOrFilters;
        SetWorksheetDocumentHooks(hooks);
        // The file is to hold no list of its own.
        SetDocumentStreamHandlers(DocumentStream::Variables, {});
        InitVariablesListModule();
    }
    void TearDown() override
    {
        ClearVariablesOrFilters(kVariablesList);
        ClearVariablesOrFilters(kFiltersList);
        StreamDocumentTest::TearDown();
    }
    static Names Listed()
    {
        Names names;
        for (const ListEntry* e = FirstListEntry(kVariablesList); e; e = e->next)
            names.emplace_back(TextOf(e->name).view());
        return names;
    }
};

TEST_F(VariablesFromHeaders, ADocumentWithoutListsTakesItsHeaderRow)
{
    Text(0, 0, u"WEIGHT");
    Text(1, 0, u"GROUP");
    Text(3, 0, u"GROUP");
    Number(0, 1, 70.0);
    ASSERT_EQ(Listed(), (Names{u"GROUP", u"WEIGHT"}));
    const std::u16string path = Path("headers.qv1");
    ASSERT_TRUE(SaveDocument(false, true, WideView(path)));
    CloseDocumentFile();
    AddVariableOrFilter(kVariablesList, u"LOG(WEIGHT)");
    ASSERT_TRUE(OpenDocumentFile(WideView(path)));
    EXPECT_EQ(Listed(), (Names{u"GROUP", u"GROUP", u"WEIGHT"}));
    CloseDocumentFile();

    ClearVariablesOrFilters(kVariablesList);
    AddVariableOrFilter(kVariablesList, u"WEIGHT");
    AddVariableOrFilter(kVariablesList, u"LOG(WEIGHT)");
    ASSERT_TRUE(MergeDocumentFile(1, WideView(path)));
    EXPECT_EQ(Listed(), (Names{u"GROUP", u"LOG(WEIGHT)", u"WEIGHT"}));
}

} // namespace
} // namespace document_test
