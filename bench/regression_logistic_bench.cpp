// The logistic computation on a million cases of ten covariates: y drawn
// from a logit of five of them (the other five have no effect), the whole
// computation as the procedure runs it (reading, the fit, the per-case
// values, the ROC area and the Hosmer-Lemeshow test), once with every
// column entered and once with stepwise selection (p-to-enter 0.05,
// p-to-remove 0.1). bench/regression_logistic_timing.R times glm(),
// pROC::auc() and a base-R stepwise loop of glm() fits on data of the same
// kind. Run by hand: build/bench/regression_logistic_bench, then
// Rscript bench/regression_logistic_timing.R.
#include <cmath>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/procedures/regression/logistic_computation.h"
#include "app/statsupport/work_vectors.h"

namespace {

constexpr int32_t kRows = 1000000;
constexpr int32_t kColumns = 10;

void FillSheet()
{
    static bool filled = false;
    if (filled) return;
    StartEmptySheet();
    ConnectFormulaMachine();
    for (int32_t c = 0; c <= kColumns; ++c) {
        WCHAR text[kNameCapacity] = {};
        const std::u16string name = c == 0 ? u"y" : u"x" + std::u16string(1, static_cast<char16_t>(u'0' + c - 1));
        CopyString(WideSpan(text), WideView(name));
        SetCellText(c, 0, WideSpan(text));
    }
    std::mt19937_64 random(143);
    std::normal_distribution<double> normal(0, 1);
    std::uniform_real_distribution<double> uniform(0, 1);
    double x[kColumns];
    for (int32_t r = 1; r <= kRows; ++r) {
        double eta = -0.5;
        for (int32_t c = 0; c < kColumns; ++c) {
            x[c] = std::round(normal(random) * 1e4) / 1e4;
            if (c < 5) eta += 0.2 * (c + 1) * x[c];
            SetCellNumber(c + 1, r, x[c], -1);
        }
        SetCellNumber(0, r, uniform(random) < 1.0 / (1.0 + std::exp(-eta)) ? 1.0 : 0.0, -1);
    }
    filled = true;
}

void Logistic(benchmark::State& state, int32_t method)
{
    if (!WorkVectorsAllocated() && !AllocateWorkVectors()) {
        state.SkipWithError("no work vectors");
        return;
    }
    FillSheet();
    for (auto _ : state) {
        LogisticParameters* p = NewLogisticParameters();
        CopyString(WideSpan(p->dependentName, kNameCapacity), WideView(u"y"));
        for (int32_t c = 0; c < kColumns; ++c) {
            const std::u16string name = u"x" + std::u16string(1, static_cast<char16_t>(u'0' + c));
            CopyString(WideSpan(p->independentNames[c + 1], kNameCapacity), WideView(name));
        }
        p->caseData = 1;
        p->titleId = 694;
        p->selectionMethod = method;
        p->pEnter = 0.05;
        p->pRemove = 0.1;
        p->classificationCutoff = 0.5;
        if (!ComputeLogisticRegression(*p) || !p->modelFitted || p->caseCount != kRows)
            state.SkipWithError("the computation failed");
        state.counters["model columns"] = p->modelColumnCount;
        state.counters["ROC area"] = p->rocArea;
        state.counters["HL groups"] = p->hosmerLemeshowGroupCount;
        FreeLogisticRegressionRecords(p);
    }
}

void LogisticEnterOfAMillionCases(benchmark::State& state) { Logistic(state, 0); }
void LogisticStepwiseOfAMillionCases(benchmark::State& state) { Logistic(state, 3); }
BENCHMARK(LogisticEnterOfAMillionCases)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LogisticStepwiseOfAMillionCases)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
