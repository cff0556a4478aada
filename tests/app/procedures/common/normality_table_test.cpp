// The normality test of a sample in a work vector and the plain text of its
// result.
#include "app/procedures/common/normality_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/statsupport/work_vectors.h"
#include "lang/framework_ids.h"
#include "tests/common/english_bundle.h"

namespace {

// Fixture whose work vectors are allocated once and keep their contents from one test to the next,
// so a test has to fill the elements it reads.
class NormalityTable : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The guard keeps an allocation already made in this process instead of asking for a
        // second one.
        if (!WorkVectorsAllocated()) { ASSERT_TRUE(AllocateWorkVectors()); }
    }
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // The source is the address of a fixture member, and gtest builds a new fixture for each
        // test, so TearDown must take it back before the member is gone.
        SetUiStringLibrarySource(&english_);
    }
    void TearDown() override { SetUiStringLibrarySource(nullptr); }
    // Work vectors count from 1, so x[0] goes to element 1. Elements beyond x.size() keep their
    // old values.
    static void Put(int32_t vector, const std::vector<double>& x)
    {
        for (size_t i = 0; i < x.size(); ++i) SetWorkValue(vector, static_cast<int32_t>(i + 1), x[i]);
    }
    HMODULE english_ = nullptr;
};

// x <- c(2.1, -3.5, 4.4, 4.4, 0.7, 5.2, 1.9)
// y <- c(6.3, 2.2, 8.9, 5.5, 5.5, 7.1, 3.0, 9.8, 4.6)
// r <- c(x - mean(x), y - mean(y)), the residuals of the t-test
const std::vector<double> kResiduals = {
    -0.071428571428571619, -5.6714285714285717, 2.2285714285714286,  2.2285714285714286,
    -1.4714285714285718,   3.0285714285714285,  -0.2714285714285718, 0.42222222222222161,
    -3.677777777777778,    3.0222222222222221,  -0.37777777777777821, -0.37777777777777821,
    1.2222222222222214,    -2.8777777777777782, 3.9222222222222225,  -1.2777777777777786};

TEST_F(NormalityTable, TestsACopyAndLeavesTheSampleInItsOrder)
{
    Put(29, kResiduals);
    double p = 0;
    WCHAR text1[kNameCapacity] = {}, text2[kNameCapacity] = {};
    // 16 is the 7 residuals of x followed by the 9 of y, tested as one sample.
    ASSERT_TRUE(TestVectorNormality(kNormalityShapiroWilk, 29, 16, p, text1, text2));
    // shapiro.test(r): W and P.
    EXPECT_NEAR(p, 0.71987648389767067, 1e-9);
    EXPECT_EQ(std::u16string(text1), u"W=0.9632");
    for (size_t i = 0; i < kResiduals.size(); ++i)
        EXPECT_EQ(GetWorkValue(29, static_cast<int32_t>(i + 1)), kResiduals[i]) << i;
    // The smallest residual is second in the sample but first in the scratch vector, while the
    // exact comparison above shows vector 29 untouched.
    EXPECT_EQ(GetWorkValue(kNormalityScratchVector, 1), -5.6714285714285717) << "the copy is sorted";
}

TEST_F(NormalityTable, TestsThatCannotRunAnswerFalse)
{
    std::vector<double> many(5001);
    // The values vary between 0 and 100 and start 0, 37, 74, 10, 47, so the cases below are
    // refused for their kind or count, not for lack of spread.
    for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<double>((i * 37) % 101);
    Put(5, many);
    const struct {
        const char* what;
        NormalityTestKind kind;
        int32_t n;
    } cases[] = {
        {"no test", kNoNormalityTest, 16},
        {"unknown kind", 6, 16},
        {"Shapiro-Wilk beyond 5000", kNormalityShapiroWilk, 5001},
        {"D'Agostino-Pearson below 8", kNormalityDAgostinoPearson, 5},
    };
    for (const auto& c : cases) {
        double p = 0;
        WCHAR text1[kNameCapacity] = {}, text2[kNameCapacity] = {};
        EXPECT_FALSE(TestVectorNormality(c.kind, 5, c.n, p, text1, text2)) << c.what;
    }
    // A sample without spread.
    Put(5, {3, 3, 3, 3, 3, 3, 3, 3, 3});
    double p = 0;
    WCHAR text1[kNameCapacity] = {}, text2[kNameCapacity] = {};
    // Nine values are enough for this test, which leaves the missing spread as the reason for the
    // refusal.
    EXPECT_FALSE(TestVectorNormality(kNormalityDAgostinoPearson, 5, 9, p, text1, text2));
}

TEST_F(NormalityTable, TheResultTextHasOneLinePerPart)
{
    WCHAR out[kNameCapacity] = {};
    ComposeNormalityResultText(kNormalityShapiroWilk, WideView(u"W=0.9632"), WideView(u"accept"), out);
    EXPECT_EQ(std::u16string(out), qvtest::UiText(IDS_NORMALITY_TITLE_CHI_SQUARED + 3) + u"\r\nW=0.9632\r\naccept");
    // The empty second part must take its line break with it: the text ends after "accept".
    ComposeNormalityResultText(kNormalityDAgostinoPearson, WideView(u"accept"), WideView(), out);
    EXPECT_EQ(std::u16string(out), qvtest::UiText(IDS_NORMALITY_TITLE_CHI_SQUARED + 2) + u"\r\naccept");
    // Kind 0 has no title, and both parts are dropped with it. The buffer still held the previous
    // text, so the call must clear it.
    ComposeNormalityResultText(0, WideView(u"x"), WideView(u"y"), out);
    EXPECT_EQ(std::u16string(out), u"");
}

// The info box's text is the same, cut within the box's span.
TEST_F(NormalityTable, TheLegendIsTheResultTextCutToItsSpan)
{
    WCHAR legend[kNameCapacity] = {}, text[kNameCapacity] = {};
    ComposeNormalityLegend(kNormalityShapiroWilk, WideView(u"W=0.9632"), WideView(u"accept"), legend);
    ComposeNormalityResultText(kNormalityShapiroWilk, WideView(u"W=0.9632"), WideView(u"accept"), text);
    EXPECT_EQ(std::u16string(legend), std::u16string(text));
    // A span of 8 units within a zeroed buffer of 9: nothing written past it.
    WCHAR small[9] = {};
    ComposeNormalityLegend(kNormalityShapiroWilk, WideView(u"W=0.9632"), WideView(u"accept"),
                           WideSpan(small, 8));
    // The ninth unit lies outside the span and also ends the string if all eight before it are
    // filled. Only seven units are compared, which leaves open what the eighth holds.
    EXPECT_EQ(small[8], 0);
    EXPECT_EQ(std::u16string(small).substr(0, 7), std::u16string(text).substr(0, 7));
    ComposeNormalityLegend(6, WideView(u"x"), WideView(u"y"), legend);
    EXPECT_EQ(std::u16string(legend), u"");
}

} // namespace
