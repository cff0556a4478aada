// The bodies of two reports on a 2 x 2 table, after the cross table:
// Fisher's exact test (the two-sided P of all tables with the observed
// margins no more probable than the observed one) and the McNemar test of
// paired proportions: the difference of the two proportions of the first
// category with its 95% interval (the large-sample standard error of the
// paired difference), and the exact binomial test of the discordant pairs.
//
// For McNemar the rows of the count table are the second variable's
// categories and its columns the first's: with a = [1][1], b = [1][2],
// c = [2][1], d = [2][2], the difference (c - b) / n is the share of the
// first category in the first variable minus that in the second.
#pragma once

#include "app/procedures/anova/frequency_tables.h"

// True when the running table is not 2 x 2, after writing the warning
// that says so; false, writing nothing, for a 2 x 2 table.
bool Require2x2Table();

// The two-sided P of Fisher's exact test of the table's four cells; false
// when a margin is empty.
bool ComputeFisherP(const FrequencyTableParameters& params, double& p);

// The McNemar results of the table's four cells; false without discordant
// pairs.
struct McNemarResult {
    double difference; // (c - b) / n
    double lower, upper;
    double p; // exact binomial, two-sided, at most 1
};
bool ComputeMcNemar(const FrequencyTableParameters& params, McNemarResult& result);

void WriteFisherReport();
void WriteMcNemarReport();
