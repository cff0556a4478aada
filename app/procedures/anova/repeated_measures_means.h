// The sections of the repeated measures analysis of variance
// (repeated_measures_anova.h) without a grouping variable that follow the
// table of within-subjects effects: the linear, quadratic and cubic trend
// tests, the variables' means with their 95% intervals and a small bar,
// and all pairwise comparisons with the Bonferroni correction.
//
// A bar is a canvas the page's script drawbar(canvasId, width, low, mean,
// high) draws, with the three positions in thousandths of the span of all
// the means and limits (measured from 0); a browser without canvas gets an
// image of the mean's length instead. The canvas numbering runs on through
// the whole program, so the bars of a later report never take the ids of
// an earlier one's.
#pragma once

#include <cstdint>

struct RepeatedMeasuresAnovaParameters;

void WriteRepeatedMeasuresAnovaTrends(const RepeatedMeasuresAnovaParameters& params);
void WriteRepeatedMeasuresAnovaMeans(const RepeatedMeasuresAnovaParameters& params);
void WriteRepeatedMeasuresAnovaPairs(const RepeatedMeasuresAnovaParameters& params);
// One bar into the page; with log all five values are logarithms.
void DrawRepeatedMeasuresAnovaBar(int32_t width, bool log, double rangeLow, double rangeHigh, double mean, double low,
                                  double high);
// The number the next canvas bar takes.
int32_t NextRepeatedMeasuresCanvasNumber();
// Whether the browser draws canvases, asked at each bar (the frame files
// the question, which the browser's version read at start-up answers).
// Unfiled: canvases, as this system's browser control draws them.
void SetRepeatedMeasuresCanvasQuery(bool (*browserDrawsCanvas)());
