// The interactive dot diagram's arithmetic without a window: the cases
// called positive and negative at a cut-off in both directions (against R,
// r/dot_diagram.R), and the mapping between a pointer's y and the cut-off
// over the value axis with its rounding (worked by hand beside each row).
#include "app/procedures/roctables/dot_diagram_graph.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/graphs/graph_record.h"
#include "app/procedures/roctables/dot_diagram_compute.h"

namespace {

// The group fixture sorted, elements 1..n (element 0 unused).
std::vector<double> kNegatives = {0, 9.8, 10.4, 11.0, 11.7, 12.1, 12.9, 13.7, 14.3, 15.2, 16.8};
std::vector<double> kPositives = {0, 13.1, 14.8, 15.9, 16.1, 17.3, 18.2, 19.6, 20.4};

// A record over the fixture; turned exchanges the groups and the
// direction, as the ROC core turns a curve whose positives lie lower.
DotDiagramParams Record(bool turned)
{
    DotDiagramParams p{};
    std::vector<double>& positives = turned ? kNegatives : kPositives;
    std::vector<double>& negatives = turned ? kPositives : kNegatives;
    p.positiveValues = positives.data();
    p.negativeValues = negatives.data();
    p.positiveCount = static_cast<int32_t>(positives.size()) - 1;
    p.negativeCount = static_cast<int32_t>(negatives.size()) - 1;
    std::memcpy(p.directionText, turned ? u"<=" : u">", turned ? 6 : 4);
    return p;
}

struct CountCase {
    double cutoff;
    bool turned;
    int32_t positivesCalledPositive;  // R: sum(pos > c), or sum(pos <= c) turned
    int32_t negativesCalledNegative;  // R: sum(neg <= c), or sum(neg > c) turned
};

// Below every value, at a value, between two values, at the optimum and
// at the highest value, under ">" and "<=".
const CountCase kCounts[] = {
    {9.0, false, 8, 0},   {12.9, false, 8, 6}, {13.5, false, 7, 6}, {14.3, false, 7, 8}, {20.4, false, 0, 10},
    {9.0, true, 0, 8},    {12.9, true, 6, 8},  {13.5, true, 6, 7},  {14.3, true, 8, 7},  {20.4, true, 10, 0},
};

TEST(DotDiagramCounts, CasesCalledPositiveAndNegativeAtTheCutoff)
{
    for (const CountCase& c : kCounts) {
        const DotDiagramParams p = Record(c.turned);
        int32_t positive = -1, negative = -1;
        CountClassifiedAtCutoff(p, 1, c.cutoff, positive, negative);
        EXPECT_EQ(positive, c.positivesCalledPositive) << c.cutoff << (c.turned ? " <=" : " >");
        EXPECT_EQ(positive + negative, p.positiveCount);
        CountClassifiedAtCutoff(p, 2, c.cutoff, positive, negative);
        EXPECT_EQ(negative, c.negativesCalledNegative) << c.cutoff << (c.turned ? " <=" : " >");
        EXPECT_EQ(positive + negative, p.negativeCount);
    }
}

// A value equal to the cut-off is negative under ">" and positive under
// "<=".
TEST(DotDiagramCounts, AValueAtTheCutoffIsNegativeUnderGreaterAndPositiveUnderAtOrBelow)
{
    int32_t positive = 0, negative = 0;
    CountClassifiedAtCutoff(Record(false), 1, 13.1, positive, negative);
    EXPECT_EQ(negative, 1);
    CountClassifiedAtCutoff(Record(true), 1, 9.8, positive, negative);
    EXPECT_EQ(positive, 1);
}

TEST(DotDiagramCounts, ARecordWithoutValuesCountsNone)
{
    DotDiagramParams p{};
    int32_t positive = -1, negative = -1;
    CountClassifiedAtCutoff(p, 1, 1.0, positive, negative);
    EXPECT_EQ(positive, 0);
    EXPECT_EQ(negative, 0);
}

// The axis 0..50 over a plot from y 50 (top) to 350 (bottom): 6 units per
// value.
GraphRecord Axis(double start, double end)
{
    GraphRecord g{};
    SetRecordDouble(g, kYStartOffset, start);
    SetRecordDouble(g, kYEndOffset, end);
    return g;
}

struct PointerCase {
    int32_t y;
    double cutoff;  // (350 - y) / 6 + 0
};

TEST(DotDiagramPointer, TheCutoffOfAPointerAndTheYOfACutoff)
{
    const GraphRecord g = Axis(0.0, 50.0);
    const PointerCase cases[] = {{350, 0.0}, {50, 50.0}, {200, 25.0}, {347, 0.5}, {44, 51.0}};
    for (const PointerCase& c : cases) EXPECT_DOUBLE_EQ(DotDiagramCutoffAt(350, 50, g, c.y), c.cutoff) << c.y;
    // y = 350 - trunc(6 c + 0.5): 12.4 -> 74.9 -> 74 -> 276; 12.42 -> 75.02
    // -> 75 -> 275; below the axis minimum -3 -> -17.5 -> -17 -> 367.
    EXPECT_EQ(DotDiagramLineY(350, 6.0, g, 12.4), 276);
    EXPECT_EQ(DotDiagramLineY(350, 6.0, g, 12.42), 275);
    EXPECT_EQ(DotDiagramLineY(350, 6.0, g, -3.0), 367);
    // The way back from a pointer lands on its own y.
    for (int32_t y : {60, 123, 200, 349}) EXPECT_EQ(DotDiagramLineY(350, 6.0, g, DotDiagramCutoffAt(350, 50, g, y)), y);
}

// On a logarithmic axis the axis ends are logarithms: 0..3 (1 to 1000)
// over 300 units, 100 units a decade.
TEST(DotDiagramPointer, ALogarithmicAxisMapsTheLogarithms)
{
    const GraphRecord g = Axis(0.0, 3.0);
    EXPECT_DOUBLE_EQ(DotDiagramCutoffAt(350, 50, g, 150), 2.0);
    EXPECT_EQ(DotDiagramLineY(350, 100.0, g, 1.3010299956639813), 220);
}

// An empty axis maps every pointer to its minimum, never dividing by 0.
TEST(DotDiagramPointer, AnEmptyAxisGivesItsMinimum)
{
    EXPECT_EQ(DotDiagramCutoffAt(350, 50, Axis(4.0, 4.0), 100), 4.0);
}

} // namespace
