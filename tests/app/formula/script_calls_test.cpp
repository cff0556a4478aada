// Calls out of a formula: user-defined functions and SCRIPT{ blocks through
// a fake script language, the trust of the document, and the parameters
// of a model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/formula/document_trust.h"
#include "app/formula/model_parameters.h"
#include "app/formula/script_calls.h"
#include "tests/app/formula/machine_fixture.h"

namespace {

using namespace machine_test;
using compiler_test::Code;
using compiler_test::Chars;
using compiler_test::I16;

// What the fake script language saw and what it answers.
struct Received {
    std::u16string name;
    std::vector<uint8_t> kinds;
    std::vector<double> numbers;
    std::vector<std::u16string> texts;
    std::vector<int> matrixElements;
    int calls = 0;
};
Received gReceived;
std::u16string gBlockText;
int gBlockLength = -1;
int gBlockRuns = 0;

// f() gives 41; h(x) gives its argument back as it came; g(a, b) a - b;
// t(a, b, c) gives a; one() a 1 x 1 matrix holding 7; z() the complex 1+2i;
// s() a text; fails() does not complete.
bool FakeCallUserFunction(WideView name, const UserFunctionValue* arguments, int32_t count,
                          UserFunctionValue& result)
{
    ++gReceived.calls;
    gReceived.name = std::u16string(name.view());
    for (int32_t i = 0; i < count; ++i) {
        gReceived.kinds.push_back(arguments[i].kind);
        gReceived.numbers.push_back(arguments[i].number);
        gReceived.texts.emplace_back(WideView(arguments[i].text, 264).view());
        gReceived.matrixElements.push_back(arguments[i].matrix != nullptr
                                               ? static_cast<int>(ElementCount(arguments[i].matrix))
                                               : 0);
    }
    const std::u16string_view n = name.view();
    if (n == u"f") {
        result.kind = kVmNumber;
        result.number = 41;
    } else if (n == u"h") {
        result.kind = arguments[0].kind;
        result.number = arguments[0].number;
        for (int i = 0; i < 264; ++i) result.text[i] = arguments[0].text[i];
        CopyMatrixValue(&result.matrix, arguments[0].matrix);
        result.complex = arguments[0].complex;
    } else if (n == u"g") {
        result.kind = kVmNumber;
        result.number = arguments[0].number - arguments[1].number;
    } else if (n == u"t") {
        result.kind = kVmNumber;
        result.number = arguments[0].number;
    } else if (n == u"nest") {
        // The script evaluates a formula of its own inside the caller's run.
        uint8_t code[kFormulaCodeCapacity];
        uint16_t length = 0;
        if (!CompileFormula(0, -1, -1, WideView(std::u16string_view(u"2*3")), code,
                            kFormulaCodeCapacity, length))
            return false;
        bool excluded = false;
        WCHAR text[264] = {};
        result.kind = ExecuteFormulaCode(-1, 0, code, kFormulaCodeCapacity, length, excluded,
                                         result.number, WideSpan(text, 264));
        return result.kind == kVmNumber;
    } else if (n == u"one") {
        result.kind = kVmMatrix;
        result.matrix = NewRealMatrixValue(1, 1, 7.0);
    } else if (n == u"z") {
        result.kind = kVmComplex;
        result.complex = {1.0, 2.0};
    } else if (n == u"s") {
        result.kind = kVmText;
        const std::u16string_view text = u"from script";
        for (size_t i = 0; i < text.size(); ++i) result.text[i] = text[i];
    } else {
        // A failing function may leave a half-made result behind.
        result.kind = kVmMatrix;
        result.matrix = NewRealMatrixValue(2, 2, 1.0);
        return false;
    }
    return true;
}

// A block holding "x" sets no result; one holding "fail" cannot run; any
// other gives 5.
bool FakeRunScriptText(WideView text, int32_t length, UserFunctionValue& result)
{
    ++gBlockRuns;
    gBlockText = std::u16string(text.view());
    gBlockLength = length;
    if (gBlockText == u"{x}") return true;
    if (gBlockText == u"{fail}") return false;
    result.kind = kVmNumber;
    result.number = 5;
    return true;
}

bool FindUserFunctionWithMore(WideView name, uint8_t& parameters)
{
    const std::u16string_view n = name.view();
    if (n == u"t") parameters = 3;
    else if (n == u"g") parameters = 2;
    else if (n == u"h") parameters = 1;
    else if (n == u"f" || n == u"nest" || n == u"one" || n == u"z" || n == u"s" || n == u"fails") parameters = 0;
    else return false;
    return true;
}

class ScriptCallsTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        FormulaCompilerServices compiler = GetFormulaCompilerServices();
        compiler.FindUserFunction = FindUserFunctionWithMore;
        SetFormulaCompilerServices(compiler);
        UseScriptLanguage(true);
        SetDocumentScriptsTrusted(true);
        gReceived = Received{};
        gBlockText.clear();
        gBlockLength = -1;
        gBlockRuns = 0;
    }
    void TearDown() override
    {
        SetDocumentScriptsTrusted(true);
        MachineTest::TearDown();
    }
    static void UseScriptLanguage(bool on)
    {
        ScriptVariableServices services{FakeFindVariable, FakeClearVariable};
        if (on) {
            services.CallUserFunction = FakeCallUserFunction;
            services.RunScriptText = FakeRunScriptText;
        }
        SetScriptVariableServices(services);
    }
};

TEST_F(ScriptCallsTest, ThreeArgumentsArriveInWrittenOrder)
{
    const Outcome o = Run(u"t(1, \"two\", B1)");
    ASSERT_EQ(o.kind, kVmNumber);
    EXPECT_EQ(o.number, 1);
    EXPECT_EQ(gReceived.name, u"t");
    ASSERT_EQ(gReceived.kinds.size(), 3u);
    EXPECT_EQ(gReceived.kinds[0], kVmNumber);
    EXPECT_EQ(gReceived.numbers[0], 1);
    EXPECT_EQ(gReceived.kinds[1], kVmText);
    EXPECT_EQ(gReceived.texts[1], u"two");
    // B1 holds a 2 x 2 matrix: the record carries a copy of it.
    EXPECT_EQ(gReceived.kinds[2], kVmMatrix);
    EXPECT_EQ(gReceived.matrixElements[2], 4);
}

TEST_F(ScriptCallsTest, ResultsArePushedByTheirKind)
{
    struct Case {
        const char16_t* formula;
        uint8_t kind;
        double number;
        std::u16string text;
    };
    const Case cases[] = {
        {u"f()+1", kVmNumber, 42, u""},        // no arguments, and the position moves on
        {u"g(10, 4)*2", kVmNumber, 12, u""},   // two arguments, then more formula
        {u"one()", kVmNumber, 7, u""},         // a 1 x 1 matrix gives a number
        {u"s()", kVmText, 0, u"from script"},
        {u"h(\"abc\")", kVmText, 0, u"abc"},
        {u"h(h(3))+h(4)", kVmNumber, 7, u""},  // nested calls share the stack
        {u"1+nest()*g(5, 4)+1", kVmNumber, 8, u""}, // so does a formula the script runs
    };
    for (const Case& c : cases) {
        const Outcome o = Run(c.formula);
        EXPECT_EQ(o.kind, c.kind) << std::string(c.formula, c.formula + std::char_traits<char16_t>::length(c.formula));
        if (c.kind == kVmNumber) EXPECT_EQ(o.number, c.number);
        else EXPECT_EQ(o.text, c.text);
    }
    const Outcome z = Run(u"z()");
    ASSERT_EQ(z.kind, kVmComplex);
    EXPECT_EQ(z.complex.re, 1.0);
    EXPECT_EQ(z.complex.im, 2.0);
    const Outcome m = Run(u"h(B1)");
    ASSERT_EQ(m.kind, kVmMatrix);
    EXPECT_EQ(m.matrix, (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(ScriptCallsTest, AFunctionThatFailsOrIsMissingFailsTheRun)
{
    const Outcome o = Run(u"fails()+1");
    EXPECT_EQ(o.kind, 0);
    EXPECT_EQ(o.code, 0);
    UseScriptLanguage(false);
    EXPECT_EQ(Run(u"f()").kind, 0);
}

TEST_F(ScriptCallsTest, FailedArgumentsDoNotRunTheFunction)
{
    EXPECT_EQ(Run(u"h(1/0)").kind, 0);
    EXPECT_EQ(gReceived.calls, 0);
}

TEST_F(ScriptCallsTest, ScriptBlockRunsInATrustedDocument)
{
    const Outcome o = Run(u"SCRIPT{y = 5}+1");
    ASSERT_EQ(o.kind, kVmNumber);
    EXPECT_EQ(o.number, 6);
    // The text handed over holds the braces.
    EXPECT_EQ(gBlockText, u"{y = 5}");
    EXPECT_EQ(gBlockLength, 7);
}

TEST_F(ScriptCallsTest, ScriptBlockWithoutResultGivesTheEmptyText)
{
    const Outcome o = Run(u"SCRIPT{x}");
    ASSERT_EQ(o.kind, kVmText);
    EXPECT_EQ(o.text, u"");
}

TEST_F(ScriptCallsTest, ScriptBlockIsRefusedInADocumentFromAFile)
{
    SetDocumentScriptsTrusted(false);
    const Outcome o = Run(u"SCRIPT{y = 5}");
    EXPECT_EQ(o.kind, 0);
    EXPECT_EQ(o.code, 150);
    EXPECT_EQ(gBlockRuns, 0);
    char16_t message[264] = {};
    GetMathErrorMessage(150, message, 263);
    EXPECT_EQ(std::u16string(message), u"SCRIPT{} blocks are disabled in a document opened from a file");
    // Trusting the document lets the same block run.
    SetDocumentScriptsTrusted(true);
    EXPECT_EQ(Run(u"SCRIPT{y = 5}").number, 5);
}

// Two documents open at once: column 0 belongs to one made here, column 1
// to one read from a file.
DocumentId gMadeHere = kNoDocument;
DocumentId gFromFile = kNoDocument;
DocumentId DocumentOfColumn(int32_t column, int32_t) { return column == 0 ? gMadeHere : gFromFile; }

TEST_F(ScriptCallsTest, ScriptBlocksRunOnlyInTheTrustedOfTwoDocuments)
{
    gMadeHere = OpenDocumentRecord(DocumentOrigin::MadeHere);
    gFromFile = OpenDocumentRecord(DocumentOrigin::ReadFromFile);
    SetDocumentTrustServices({DocumentOfColumn});
    EXPECT_EQ(Run(u"SCRIPT{y = 5}", 0, 10).number, 5);
    EXPECT_EQ(gBlockRuns, 1);
    EXPECT_EQ(Run(u"SCRIPT{y = 5}", 1, 10).code, 150);
    EXPECT_EQ(gBlockRuns, 1) << "the block of the document from a file never ran";
    // Making or trusting another document leaves this one as it was.
    const DocumentId another = OpenDocumentRecord(DocumentOrigin::MadeHere);
    SetDocumentTrusted(gMadeHere, true);
    SetDocumentScriptsTrusted(true);
    EXPECT_EQ(Run(u"SCRIPT{y = 5}", 1, 10).code, 150);
    EXPECT_EQ(gBlockRuns, 1);
    // Pasted from another process: untrusted likewise, until the user says so.
    const DocumentId pasted = OpenDocumentRecord(DocumentOrigin::PastedFromElsewhere);
    EXPECT_FALSE(IsDocumentTrusted(pasted));
    SetDocumentTrusted(gFromFile, true);
    EXPECT_EQ(Run(u"SCRIPT{y = 5}", 1, 10).number, 5);
    CloseDocumentRecord(gFromFile);
    EXPECT_EQ(Run(u"SCRIPT{y = 5}", 1, 10).code, 150) << "a closed document's id is never trusted";
    for (DocumentId id : {gMadeHere, another, pasted}) CloseDocumentRecord(id);
    SetDocumentTrustServices({});
}

TEST_F(ScriptCallsTest, ScriptBlockThatCannotRunFails)
{
    EXPECT_EQ(Run(u"SCRIPT{fail}").kind, 0);
    UseScriptLanguage(false);
    EXPECT_EQ(Run(u"SCRIPT{y = 5}").kind, 0);
}

TEST_F(ScriptCallsTest, TruncatedOperandsFail)
{
    // A name count beyond the code, and a block text beyond it.
    EXPECT_EQ(RunCode(Code({230, 0, I16(40), Chars(u"f")})).kind, 0);
    EXPECT_EQ(RunCode(Code({231, 0, 40, Chars(u"{x}")})).kind, 0);
    EXPECT_EQ(gReceived.calls, 0);
    EXPECT_EQ(gBlockRuns, 0);
}

TEST_F(ScriptCallsTest, ModelParameterGivesItsCurrentValue)
{
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length = 0;
    ASSERT_TRUE(CompileModelFormula(u"a*X+b", code, kFormulaCodeCapacity, length));
    ASSERT_EQ(ModelParameterCount(), 2);
    GetModelParameter(0)->Value = 3;
    GetModelParameter(1)->Value = 0.5;
    EXPECT_EQ(RunCode(Code({38, 1})).number, 0.5);
    EXPECT_EQ(RunCode(Code({38, 0, 10, 38, 1})).number, 3.5);
    // A negative index, and one past the table, fail.
    EXPECT_EQ(RunCode(Code({38, 0xFF})).kind, 0);
    EXPECT_EQ(RunCode(Code({38, 5})).kind, 0);
}

} // namespace
