// The polar plot: one marker for every worksheet row that passes the filter
// and gives a number for both the radius and the angle, in a circular
// graph. The angle is in radians, degrees or hundredths of a full turn,
// grows counterclockwise or clockwise, and has its zero at the top, right,
// bottom or left; a negative radius puts the point on the opposite side.
// With "connect points" the cases are sorted by radius and a line runs
// through them in that order.
//
// The points are kept as x and y in the plot's own units; the circle's
// radius R is the largest |x| or |y|, and both axes run from -R to R.
//
// Work vectors: 1 (radius) and 2 (angle) while computing.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;

constexpr uint32_t kPolarPlotType = 900;
constexpr int32_t kPolarPlotDialogKind = 47;
constexpr int32_t kPolarPlotGraphType = 1886;
constexpr int32_t kPolarPlotHelpId = 804;
constexpr int32_t kPolarPlotReportId = 1886;

enum PolarAngleUnit : int32_t {
    kPolarRadians = 1,
    kPolarDegrees = 2,
    kPolarHundredths = 3, // 100 is a full turn
};

// Where angle 0 lies.
enum PolarZeroDirection : int32_t {
    kPolarZeroTop = 0,
    kPolarZeroRight = 1,
    kPolarZeroBottom = 2,
    kPolarZeroLeft = 3,
};

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace PolarPlotBlock {
constexpr uint32_t Radius = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t Angle = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t AngleUnit = 33048; // u32 each
constexpr uint32_t ZeroDirection = 33052;
constexpr uint32_t Counterclockwise = 33092; // u8 each
constexpr uint32_t ConnectPoints = 33093;
} // namespace PolarPlotBlock

struct PolarPoint {
    double x;
    double y;
};

struct PolarPlotParams {
    HWND popup;
    int32_t* rows; // 0..n: the worksheet row of each case, in plotting order
    double xMinimum; // -R, R, -R, R
    double xMaximum;
    double yMinimum;
    double yMaximum;
    int32_t n;
    int32_t popupRow; // -1 after allocation, 0 for none
    int32_t rowsAccepted;
    int32_t angleUnit;
    uint64_t dataStamp; // GetTickCount64 when the data were read
    int32_t zeroDirection;
    uint8_t counterclockwise;
    uint8_t connectPoints;
    PolarPoint* points; // 0..n (0 unused)
    WCHAR radius[kNameCapacity];
    WCHAR angle[kNameCapacity];
    WCHAR filter[kNameCapacity];
};

extern const ProcedureSpec kPolarPlotSpec;
extern const GraphProcedureSpec kPolarPlotGraph;

// The entry: the menu (fromScript false) and the "POLARPLOT" line.
void RunPolarPlot(bool fromScript);
HWND RerunPolarPlot(SavedAnalysis*& item, bool withDialog);
void RegisterPolarPlot();
// The registry's form of the entry.
void RunPolarPlotEntry(bool fromScript, int32_t variant);

bool AskPolarPlotVariables(PolarPlotParams& record);
// Reads, sorts when the points are connected, and places the points;
// false when nothing is to be shown (a page of its own was written,
// memory ran out or the user stopped).
bool ComputePolarPlot(PolarPlotParams& record);
HWND CreatePolarPlotWindow(PolarPlotParams*& record, GraphRecord*& graph);
void PackPolarPlotAnalysis(WideSpan name, uint8_t* block, const PolarPlotParams& record);
void FreePolarPlotRecords(void* record);

// A zero direction outside 0..3 (a stored block or an options file from
// elsewhere) is read as the default, zero at the right, by the points and
// the spokes alike.
int32_t UsableZeroDirection(int32_t direction);
// The angle that the zero direction adds, in radians.
double ZeroDirectionOffset(int32_t direction);
// The plotted position of a radius and an angle under the record's unit,
// direction and zero.
PolarPoint PolarPosition(const PolarPlotParams& record, double radius, double angle);
