/*
 * Checks the table of built-in function names and the two lookups into it against a second,
 * hand-written table. For each row, BuildCall makes a short call and the bytes it should compile
 * to, and the first test compiles that call under two locales, in the case as written and in lower
 * case. The next test fixes how many entries the real table holds and how many end in a bracket.
 * The last two compare the lookups by one and by two characters with a plain scan of the real
 * table, so content and order both count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/formula/function_names.h"
#include "compiler_fixture.h"

namespace compiler_test {
namespace {

// Every built-in function name with its page, code and argument family:
// F fixed (count), R range arguments (a, b), L list (minimum, maximum),
// A aggregate (leading plain arguments), C constant.
struct NameRow {
    // Ends with the opening bracket, so BuildCall adds only the arguments and the closing bracket.
    const char16_t* Name;
    // 1 or 2. The same code can occur on both pages, as 44 does for SIN( on page 1 and ERF( on
    // page 2, so the code alone does not identify a function.
    int Page;
    int Code;
    char Family;
    // The number of arguments BuildCall writes comes from here, read by family. In family R it may
    // be negative, as in CBIND( with -2, and only its magnitude is used.
    int First;
    // BuildCall reads this for family R alone, where it is one more than the number of plain
    // arguments that follow the range arguments: INDEX( has 3 and gets two. In family L it is kept
    // for the reader and no call is built from it.
    int Second;
};

// One row for each spelling, not for each code: DATEVAL( and DATEVALUE( both give 147, RND( and
// RAND( both give 51. A new spelling needs its own row here and a change to the counts expected in
// the tests below.
const NameRow kNames[] = {
    {u"NOT(", 1, 58, 'F', 1, 0},
    {u"@SYSTEMMETRICS(", 1, 122, 'F', 1, 0},
    {u"DATE(", 1, 132, 'F', 1, 0},
    {u"DAY(", 1, 133, 'F', 1, 0},
    {u"MONTH(", 1, 134, 'F', 1, 0},
    {u"YEAR(", 1, 135, 'F', 1, 0},
    {u"WEEKDAY(", 1, 136, 'F', 1, 0},
    {u"WEEKNUM(", 1, 137, 'F', 1, 0},
    {u"DATEVAL(", 1, 147, 'F', 1, 0},
    {u"DATEVALUE(", 1, 147, 'F', 1, 0},
    {u"DATEFRAC(", 1, 138, 'F', 1, 0},
    {u"TIME(", 1, 139, 'F', 1, 0},
    {u"TIMEVAL(", 1, 140, 'F', 1, 0},
    {u"TIMEVALUE(", 1, 140, 'F', 1, 0},
    {u"TIMEFRAC(", 1, 141, 'F', 1, 0},
    {u"CHAR(", 1, 131, 'F', 1, 0},
    {u"CODE(", 1, 144, 'F', 1, 0},
    {u"LEN(", 1, 145, 'F', 1, 0},
    {u"VAL(", 1, 146, 'F', 1, 0},
    {u"VALUE(", 1, 146, 'F', 1, 0},
    {u"UPPER(", 1, 148, 'F', 1, 0},
    {u"LOWER(", 1, 149, 'F', 1, 0},
    {u"REVERSE(", 1, 164, 'F', 1, 0},
    {u"PROPER(", 1, 165, 'F', 1, 0},
    {u"SYS(", 1, 160, 'F', 1, 0},
    {u"INFO(", 1, 160, 'F', 1, 0},
    {u"NORMSDIST(", 1, 194, 'F', 1, 0},
    {u"NORMSINV(", 1, 196, 'F', 1, 0},
    {u"ISNUMBER(", 1, 168, 'F', 1, 0},
    {u"ISSTRING(", 1, 169, 'F', 1, 0},
    {u"ISEMPTY(", 1, 170, 'F', 1, 0},
    {u"DEC2HEX(", 2, 39, 'F', 1, 0},
    {u"HEX2DEC(", 2, 40, 'F', 1, 0},
    {u"RNDEXPONENTIAL(", 2, 68, 'F', 1, 0},
    {u"RNDSTUDENTT(", 2, 73, 'F', 1, 0},
    {u"RNDCHI2(", 2, 75, 'F', 1, 0},
    {u"RNDPOISSON(", 2, 76, 'F', 1, 0},
    {u"MD5(", 2, 120, 'F', 1, 0},
    {u"RSHASH(", 2, 121, 'F', 1, 0},
    {u"ARABIC(", 2, 125, 'F', 1, 0},
    {u"ULEN(", 2, 130, 'F', 1, 0},
    {u"UNIT(", 2, 134, 'F', 1, 0},
    {u"MAGIC(", 2, 165, 'F', 1, 0},
    {u"ACHAR(", 2, 189, 'F', 1, 0},
    {u"ACODE(", 2, 190, 'F', 1, 0},
    {u"@PARAMLIST(", 2, 223, 'F', 1, 0},
    {u"VPERCRANKR(", 1, 98, 'F', 2, 0},
    {u"LEFT(", 1, 153, 'F', 2, 0},
    {u"RIGHT(", 1, 157, 'F', 2, 0},
    {u"STR(", 1, 158, 'F', 2, 0},
    {u"REPT(", 1, 161, 'F', 2, 0},
    {u"CELL(", 1, 162, 'F', 2, 0},
    {u"TDIST(", 1, 190, 'F', 2, 0},
    {u"CHIDIST(", 1, 192, 'F', 2, 0},
    {u"@HMTABLE(", 1, 193, 'F', 2, 0},
    {u"TINV(", 1, 195, 'F', 2, 0},
    {u"@KSTABLE(", 1, 197, 'F', 2, 0},
    {u"POISSON(", 1, 211, 'F', 2, 0},
    {u"CHIINV(", 1, 213, 'F', 2, 0},
    {u"CELLVALUE(", 1, 171, 'F', 2, 0},
    {u"PDFSTUDENTT(", 2, 51, 'F', 2, 0},
    {u"PDFCHI2(", 2, 53, 'F', 2, 0},
    {u"PDFPOISSON(", 2, 54, 'F', 2, 0},
    {u"CDFSTUDENTT(", 2, 56, 'F', 2, 0},
    {u"CDFCHI2(", 2, 58, 'F', 2, 0},
    {u"CDFPOISSON(", 2, 59, 'F', 2, 0},
    {u"PDFEXPONENTIAL(", 2, 66, 'F', 2, 0},
    {u"CDFEXPONENTIAL(", 2, 67, 'F', 2, 0},
    {u"RNDWEIBULL(", 2, 71, 'F', 2, 0},
    {u"RNDNORMAL(", 2, 72, 'F', 2, 0},
    {u"RNDF(", 2, 74, 'F', 2, 0},
    {u"RNDUNIFORM(", 2, 77, 'F', 2, 0},
    {u"RNDBINOMIAL(", 2, 78, 'F', 2, 0},
    {u"RNDLOGNORMAL(", 2, 79, 'F', 2, 0},
    {u"RNDBETA(", 2, 82, 'F', 2, 0},
    {u"RNDGAMMA(", 2, 85, 'F', 2, 0},
    {u"HYPOT(", 2, 122, 'F', 2, 0},
    {u"MRND(", 2, 166, 'F', 2, 0},
    {u"COMPLEX(", 2, 180, 'F', 2, 0},
    {u"POLAR(", 2, 184, 'F', 2, 0},
    {u"IF(", 1, 39, 'F', 3, 0},
    {u"MID(", 1, 163, 'F', 3, 0},
    {u"FDIST(", 1, 191, 'F', 3, 0},
    {u"BINOMIAL(", 1, 198, 'F', 3, 0},
    {u"@MWTABLE(", 1, 210, 'F', 3, 0},
    {u"FINV(", 1, 212, 'F', 3, 0},
    {u"QTUKEY(", 1, 214, 'F', 3, 0},
    {u"PTUKEY(", 1, 215, 'F', 3, 0},
    {u"PDFNORMAL(", 2, 50, 'F', 3, 0},
    {u"PDFF(", 2, 52, 'F', 3, 0},
    {u"CDFNORMAL(", 2, 55, 'F', 3, 0},
    {u"CDFF(", 2, 57, 'F', 3, 0},
    {u"PDFUNIFORM(", 2, 60, 'F', 3, 0},
    {u"CDFUNIFORM(", 2, 61, 'F', 3, 0},
    {u"PDFBINOMIAL(", 2, 62, 'F', 3, 0},
    {u"CDFBINOMIAL(", 2, 63, 'F', 3, 0},
    {u"PDFLOGNORMAL(", 2, 64, 'F', 3, 0},
    {u"CDFLOGNORMAL(", 2, 65, 'F', 3, 0},
    {u"PDFWEIBULL(", 2, 69, 'F', 3, 0},
    {u"CDFWEIBULL(", 2, 70, 'F', 3, 0},
    {u"PDFBETA(", 2, 80, 'F', 3, 0},
    {u"CDFBETA(", 2, 81, 'F', 3, 0},
    {u"PDFGAMMA(", 2, 83, 'F', 3, 0},
    {u"CDFGAMMA(", 2, 84, 'F', 3, 0},
    {u"BINOMIALLOW(", 2, 91, 'F', 3, 0},
    {u"BINOMIALHIGH(", 2, 92, 'F', 3, 0},
    {u"CONVERT(", 2, 127, 'F', 3, 0},
    {u"NCTDIST(", 2, 128, 'F', 3, 0},
    {u"NCTINV(", 2, 129, 'F', 3, 0},
    {u"CVEC(", 2, 175, 'F', 3, 0},
    {u"RVEC(", 2, 176, 'F', 3, 0},
    {u"@BASAMPLESIZE(", 2, 222, 'F', 3, 0},
    {u"FISHER(", 2, 219, 'F', 4, 0},
    {u"LOG(", 1, 40, 'R', 1, 1},
    {u"LN(", 1, 41, 'R', 1, 1},
    {u"EXP(", 1, 42, 'R', 1, 1},
    {u"SQRT(", 1, 43, 'R', 1, 1},
    {u"SIN(", 1, 44, 'R', 1, 1},
    {u"COS(", 1, 45, 'R', 1, 1},
    {u"TAN(", 1, 46, 'R', 1, 1},
    {u"ATAN(", 1, 47, 'R', 1, 1},
    {u"ASIN(", 1, 48, 'R', 1, 1},
    {u"ACOS(", 1, 49, 'R', 1, 1},
    {u"INT(", 1, 50, 'R', 1, 1},
    {u"RND(", 1, 51, 'R', 1, 1},
    {u"RAND(", 1, 51, 'R', 1, 1},
    {u"SIGN(", 1, 52, 'R', 1, 1},
    {u"ODD(", 1, 53, 'R', 1, 1},
    {u"FACT(", 1, 54, 'R', 1, 1},
    {u"ABS(", 1, 55, 'R', 1, 1},
    {u"LOGIT(", 1, 78, 'R', 1, 1},
    {u"ALOGIT(", 1, 79, 'R', 1, 1},
    {u"TRUNC(", 1, 101, 'R', 1, 1},
    {u"GAMMA(", 1, 123, 'R', 1, 1},
    {u"GAMMALN(", 1, 124, 'R', 1, 1},
    {u"COSH(", 1, 125, 'R', 1, 1},
    {u"SINH(", 1, 126, 'R', 1, 1},
    {u"TANH(", 1, 127, 'R', 1, 1},
    {u"RADIANS(", 1, 128, 'R', 1, 1},
    {u"DEGREES(", 1, 129, 'R', 1, 1},
    {u"ACOSH(", 2, 32, 'R', 1, 1},
    {u"ASINH(", 2, 33, 'R', 1, 1},
    {u"ATANH(", 2, 34, 'R', 1, 1},
    {u"CEIL(", 2, 41, 'R', 1, 1},
    {u"FLOOR(", 2, 42, 'R', 1, 1},
    {u"ERF(", 2, 44, 'R', 1, 1},
    {u"ERFC(", 2, 45, 'R', 1, 1},
    {u"ERFINV(", 2, 46, 'R', 1, 1},
    {u"ERFCINV(", 2, 47, 'R', 1, 1},
    {u"SININTEGRAL(", 2, 48, 'R', 1, 1},
    {u"COSINTEGRAL(", 2, 49, 'R', 1, 1},
    {u"SQRTX(", 2, 133, 'R', 1, 1},
    {u"INV(", 2, 136, 'R', 1, 1},
    {u"TRANSPOSE(", 2, 137, 'R', 1, 1},
    {u"DETERM(", 2, 138, 'R', 1, 1},
    {u"NROW(", 2, 142, 'R', 1, 1},
    {u"NCOL(", 2, 143, 'R', 1, 1},
    {u"CMAX(", 2, 144, 'R', 1, 1},
    {u"CMIN(", 2, 145, 'R', 1, 1},
    {u"CSUM(", 2, 146, 'R', 1, 1},
    {u"CSSQ(", 2, 147, 'R', 1, 1},
    {u"RMAX(", 2, 148, 'R', 1, 1},
    {u"RMIN(", 2, 149, 'R', 1, 1},
    {u"RSUM(", 2, 150, 'R', 1, 1},
    {u"RSSQ(", 2, 151, 'R', 1, 1},
    {u"SSCP(", 2, 152, 'R', 1, 1},
    {u"TRACE(", 2, 153, 'R', 1, 1},
    {u"MMAX(", 2, 154, 'R', 1, 1},
    {u"MMIN(", 2, 155, 'R', 1, 1},
    {u"MSUM(", 2, 156, 'R', 1, 1},
    {u"MSSQ(", 2, 157, 'R', 1, 1},
    {u"DIAG(", 2, 158, 'R', 1, 1},
    {u"MCOV(", 2, 159, 'R', 1, 1},
    {u"MCOR(", 2, 161, 'R', 1, 1},
    {u"HESSENBERG(", 2, 162, 'R', 1, 1},
    {u"BALANCE(", 2, 164, 'R', 1, 1},
    {u"ISPRIME(", 2, 167, 'R', 1, 1},
    {u"SQUARE(", 2, 169, 'R', 1, 1},
    {u"EIG(", 2, 170, 'R', 1, 1},
    {u"PHASE(", 2, 181, 'R', 1, 1},
    {u"NORM(", 2, 182, 'R', 1, 1},
    {u"CONJ(", 2, 183, 'R', 1, 1},
    {u"IM(", 2, 185, 'R', 1, 1},
    {u"RE(", 2, 186, 'R', 1, 1},
    {u"CSQRT(", 2, 188, 'R', 1, 1},
    {u"NEXTPRIME(", 2, 191, 'R', 1, 1},
    {u"EPS(", 2, 192, 'R', 1, 1},
    {u"RANK(", 2, 193, 'R', 1, 1},
    {u"PINV(", 2, 194, 'R', 1, 1},
    {u"SEC(", 2, 205, 'R', 1, 1},
    {u"CSC(", 2, 206, 'R', 1, 1},
    {u"COT(", 2, 207, 'R', 1, 1},
    {u"SECH(", 2, 208, 'R', 1, 1},
    {u"CSCH(", 2, 209, 'R', 1, 1},
    {u"COTH(", 2, 210, 'R', 1, 1},
    {u"ASEC(", 2, 211, 'R', 1, 1},
    {u"ACSC(", 2, 212, 'R', 1, 1},
    {u"ACOT(", 2, 213, 'R', 1, 1},
    {u"ASECH(", 2, 214, 'R', 1, 1},
    {u"ACSCH(", 2, 215, 'R', 1, 1},
    {u"ACOTH(", 2, 216, 'R', 1, 1},
    {u"RESAMPLE(", 2, 217, 'R', 1, 1},
    {u"FISHERR2Z(", 2, 220, 'R', 1, 1},
    {u"FISHERZ2R(", 2, 221, 'R', 1, 1},
    {u"RNDNORM(", 1, 56, 'R', 2, 1},
    {u"RANDNORM(", 1, 56, 'R', 2, 1},
    {u"MOD(", 1, 57, 'R', 2, 1},
    {u"POWER(", 1, 59, 'R', 2, 1},
    {u"ROUND(", 1, 100, 'R', 2, 1},
    {u"BESSELJ(", 2, 35, 'R', 2, 1},
    {u"BESSELY(", 2, 36, 'R', 2, 1},
    {u"BESSELI(", 2, 37, 'R', 2, 1},
    {u"BESSELK(", 2, 38, 'R', 2, 1},
    {u"ATAN2(", 2, 43, 'R', 2, 1},
    {u"BETA(", 2, 86, 'R', 2, 1},
    {u"SOLVE(", 2, 163, 'R', 2, 1},
    {u"PRND(", 2, 168, 'R', 2, 1},
    {u"KRON(", 2, 177, 'R', 2, 1},
    {u"CDEL(", 2, 173, 'R', 1, 2},
    {u"RDEL(", 2, 174, 'R', 1, 2},
    {u"SVD(", 2, 179, 'R', 1, 2},
    {u"SUBSAMPLE(", 2, 218, 'R', 1, 2},
    {u"INDEX(", 2, 139, 'R', 1, 3},
    {u"CBIND(", 2, 171, 'R', -2, 1},
    {u"RBIND(", 2, 172, 'R', -2, 1},
    {u"ROW(", 2, 89, 'L', 0, 1},
    {u"COLUMN(", 2, 90, 'L', 0, 1},
    {u"VSUM(", 1, 81, 'L', 1, 2},
    {u"VCOUNT(", 1, 82, 'L', 1, 2},
    {u"VAVG(", 1, 83, 'L', 1, 2},
    {u"VAVERAGE(", 1, 83, 'L', 1, 2},
    {u"VMAX(", 1, 84, 'L', 1, 2},
    {u"VMIN(", 1, 85, 'L', 1, 2},
    {u"VSTD(", 1, 86, 'L', 1, 2},
    {u"VSTDEV(", 1, 86, 'L', 1, 2},
    {u"VVAR(", 1, 87, 'L', 1, 2},
    {u"VSUMNEG(", 1, 88, 'L', 1, 2},
    {u"VSUMPOS(", 1, 89, 'L', 1, 2},
    {u"VCOUNTNEG(", 1, 90, 'L', 1, 2},
    {u"VCOUNTPOS(", 1, 91, 'L', 1, 2},
    {u"VSEM(", 1, 92, 'L', 1, 2},
    {u"VTESTNORM(", 1, 93, 'L', 1, 2},
    {u"VMEDIAN(", 1, 95, 'L', 1, 2},
    {u"VAVEDEV(", 1, 102, 'L', 1, 2},
    {u"VCOEFVAR(", 1, 103, 'L', 1, 2},
    {u"VGEOMEAN(", 1, 104, 'L', 1, 2},
    {u"DAYNAME(", 1, 142, 'L', 1, 2},
    {u"MONTHNAME(", 1, 143, 'L', 1, 2},
    {u"VSUMSQ(", 2, 124, 'L', 1, 2},
    {u"ROMAN(", 2, 126, 'L', 1, 2},
    {u"VHARMEAN(", 2, 132, 'L', 1, 2},
    {u"ZERO(", 2, 135, 'L', 1, 2},
    {u"ONES(", 2, 178, 'L', 1, 2},
    {u"VCOVAR(", 1, 94, 'L', 2, 3},
    {u"VPERCENTILE(", 1, 96, 'L', 2, 3},
    {u"VPERCRANK(", 1, 97, 'L', 2, 3},
    {u"VCORREL(", 1, 105, 'L', 2, 3},
    {u"VSLOPE(", 1, 108, 'L', 2, 3},
    {u"VTRIMMEAN(", 2, 97, 'L', 2, 3},
    {u"VTRIMMEANSEM(", 2, 98, 'L', 2, 3},
    {u"MAKE(", 2, 141, 'L', 2, 3},
    {u"VTRIMMEANLOW(", 2, 99, 'L', 3, 4},
    {u"VTRIMMEANHIGH(", 2, 100, 'L', 3, 4},
    {u"AND(", 1, 110, 'L', 1, 0},
    {u"OR(", 1, 111, 'L', 1, 0},
    {u"CONCAT(", 1, 159, 'L', 1, 0},
    {u"CATEGORIZE(", 1, 167, 'L', 2, 0},
    {u"CATEGORISE(", 1, 167, 'L', 2, 0},
    {u"ANY(", 2, 88, 'L', 2, 0},
    {u"AUC(", 1, 121, 'L', 5, 0},
    {u"SUM(", 1, 60, 'A', 0, 0},
    {u"COUNT(", 1, 61, 'A', 0, 0},
    {u"AVG(", 1, 62, 'A', 0, 0},
    {u"AVERAGE(", 1, 62, 'A', 0, 0},
    {u"MAX(", 1, 63, 'A', 0, 0},
    {u"MIN(", 1, 64, 'A', 0, 0},
    {u"STD(", 1, 68, 'A', 0, 0},
    {u"STDEV(", 1, 68, 'A', 0, 0},
    {u"VAR(", 1, 67, 'A', 0, 0},
    {u"VARP(", 1, 66, 'A', 0, 0},
    {u"STDP(", 1, 65, 'A', 0, 0},
    {u"SUMNEG(", 1, 69, 'A', 0, 0},
    {u"SUMPOS(", 1, 70, 'A', 0, 0},
    {u"COUNTNEG(", 1, 71, 'A', 0, 0},
    {u"COUNTPOS(", 1, 72, 'A', 0, 0},
    {u"SEM(", 1, 73, 'A', 0, 0},
    {u"COVAR(", 1, 74, 'A', 0, 0},
    {u"AVEDEV(", 1, 75, 'A', 0, 0},
    {u"COEFVAR(", 1, 76, 'A', 0, 0},
    {u"GEOMEAN(", 1, 77, 'A', 0, 0},
    {u"CORREL(", 1, 106, 'A', 0, 0},
    {u"SLOPE(", 1, 107, 'A', 0, 0},
    {u"COUNTS(", 1, 80, 'A', 0, 0},
    {u"MEDIAN(", 2, 101, 'A', 0, 0},
    {u"SUMSQ(", 2, 123, 'A', 0, 0},
    {u"HARMEAN(", 2, 131, 'A', 0, 0},
    {u"AUCT(", 1, 120, 'A', 1, 0},
    {u"TRIMMEAN(", 2, 93, 'A', 1, 0},
    {u"TRIMMEANSEM(", 2, 94, 'A', 1, 0},
    {u"PERCENTILE(", 2, 102, 'A', 1, 0},
    {u"PERCRANK(", 2, 103, 'A', 1, 0},
    {u"TRIMMEANLOW(", 2, 95, 'A', 2, 0},
    {u"TRIMMEANHIGH(", 2, 96, 'A', 2, 0},
    {u"CHIGH(", 1, 177, 'C', 0, 0},
    {u"RHIGH(", 1, 178, 'C', 0, 0},
    {u"PI(", 1, 182, 'C', 0, 0},
    {u"TODAY(", 1, 183, 'C', 0, 0},
    {u"NOW(", 1, 184, 'C', 0, 0},
    {u"E(", 2, 87, 'C', 0, 0},
    {u"CRND(", 2, 187, 'C', 0, 0},
    {u"LIGHTSPEED(", 2, 195, 'C', 0, 0},
    {u"AVOGADRO(", 2, 196, 'C', 0, 0},
    {u"FARADAY(", 2, 197, 'C', 0, 0},
    {u"PLANCK(", 2, 198, 'C', 0, 0},
    {u"RYDBERG(", 2, 199, 'C', 0, 0},
    {u"BOHRRADIUS(", 2, 200, 'C', 0, 0},
    {u"AMU(", 2, 201, 'C', 0, 0},
    {u"GASCONST(", 2, 202, 'C', 0, 0},
    {u"BOLTZMANN(", 2, 203, 'C', 0, 0},
    {u"BOHRMAGNETON(", 2, 204, 'C', 0, 0},
};

// A call with the fewest arguments the family takes, each the number 1,
// and the code it must give.
void BuildCall(const NameRow& row, std::u16string& text, Bytes& expected)
{
    // Both outputs are assigned before anything is appended, so earlier contents of the caller's
    // variables do not matter.
    text = row.Name;
    // A page 2 function is written as 220 followed by its code, a page 1 function as its code
    // alone.
    expected = row.Page == 2 ? Code({220, row.Code}) : Code({row.Code});
    // Appends one argument to the text and to the expected bytes together, which keeps the two in
    // step. The captures are by reference, so each call extends the same pair.
    auto add = [&](bool rangeCapable, bool first) {
        if (!first) {
            // The comma goes before every argument but the first, and each comma has its own byte
            // 25 in the code.
            text += u",";
            expected.push_back(25);
        }
        text += u"1";
        // A position that accepts a range carries 233 ahead of its value even when the argument is
        // a plain number, as it is here.
        Bytes arg = rangeCapable ? Code({233, Int(1)}) : Int(1);
        expected.insert(expected.end(), arg.begin(), arg.end());
    };
    // Shared by all loops of one call, so that only the very first argument goes without a comma.
    // In family R the plain arguments carry on from the range arguments, and restarting the count
    // would drop a separator.
    int count = 0;
    switch (row.Family) {
    case 'F':
        // FISHER( with 4 becomes FISHER(1,1,1,1), four plain values with three separators between
        // them.
        for (int i = 0; i < row.First; ++i) add(false, count++ == 0);
        break;
    case 'R': {
        // Page 2 codes 170 and 179 are EIG( and SVD(. For these the second number does not lead to
        // plain arguments, so SVD( with 1 and 2 is called with one argument.
        const bool outputs = row.Page == 2 && (row.Code == 170 || row.Code == 179);
        // The magnitude turns the -2 of CBIND( and RBIND( into two range arguments; with the bare
        // negative number the loop would not run at all.
        for (int i = 0; i < std::abs(row.First); ++i) add(true, count++ == 0);
        // Starts at 1, so a second number of 1 adds nothing. CDEL( with 1 and 2 gives CDEL(1,1):
        // 220, 173, then 233 and the first value, 25, the second value, 22 and 0.
        if (!outputs)
            for (int i = 1; i < row.Second; ++i) add(false, count++ == 0);
        break;
    }
    case 'L':
        // ROW( and COLUMN( have a minimum of 0 but are still called with one argument, because the
        // closing 22 below is expected for every family except C.
        for (int i = 0; i < std::max(row.First, 1); ++i) add(false, count++ == 0);
        break;
    case 'A':
        // The leading plain arguments come first and one range-capable argument closes the list.
        // TRIMMEANLOW( with 2 therefore becomes TRIMMEANLOW(1,1,1), with 233 before the third
        // value only.
        for (int i = 0; i < row.First; ++i) add(false, count++ == 0);
        add(true, count++ == 0);
        break;
    // No arguments: PI( becomes PI() and its whole expected code is 182 and 0.
    case 'C':
        break;
    }
    text += u")";
    // The 22 follows the last argument, and a constant has none. The final 0 ends the code in
    // every family.
    if (row.Family != 'C') expected.push_back(22);
    expected.push_back(0);
}

TEST_F(CompilerTest, EveryFunctionNameCompilesToItsCode)
{
    // Guards against a row being lost or added by accident, since the loop below can only test the
    // names that are listed.
    EXPECT_EQ(std::size(kNames), 320u);
    for (Locale locale : {Locale::Point, Locale::Comma}) {
        // Set before compiling, because the text made below is written for this locale.
        UseLocale(locale);
        for (const NameRow& row : kNames) {
            std::u16string text;
            Bytes expected;
            BuildCall(row, text, expected);
            // Only the text depends on the locale. The expected bytes were built before this step
            // and stay the same, so both locales must compile to identical code.
            text = Localise(text, locale);
            // Names the failing call in the output. Narrowing each character is lossless here
            // because the names and arguments are plain ASCII.
            SCOPED_TRACE(std::string(text.begin(), text.end()));
            const Compiled result = Compile(text);
            EXPECT_TRUE(result.ok);
            EXPECT_EQ(result.code, expected);
            // Lower case reads the same.
            std::u16string lower = text;
            // Shifts A to Z only, so the @ sign, digits, brackets and separators stay as they are.
            for (char16_t& c : lower)
                if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
            EXPECT_EQ(Compile(lower).code, expected);
        }
    }
}

TEST_F(CompilerTest, TableHoldsTheNamesKeywordsAndSpecialEntries)
{
    // The bracket count below is 320, which leaves ten entries that do not end in an opening
    // bracket.
    EXPECT_EQ(kFunctionNameCount, 330u);
    uint32_t functions = 0;
    for (const FunctionName& entry : FunctionNameTable) {
        // Reading the last character requires a text that is not empty, so every table entry must
        // have at least one character.
        const std::u16string_view text(entry.Text);
        if (text.back() == u'(') ++functions;
    }
    EXPECT_EQ(functions, 320u);
}

// The compiler looks names up by first character; each list must hold
// exactly the names a scan of the whole table would try there, in the
// table's order, or a shorter name could win over a longer one.
TEST(FunctionNameIndex, ListsEveryNameUnderItsFirstCharacterInTableOrder)
{
    // Counts how often each table index turns up in the lists for characters below 128.
    std::vector<int> seen(kFunctionNameCount, 0);
    // The counter is wider than 16 bits on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        const uint16_t* indices = nullptr;
        uint32_t count = 0;
        FunctionNamesStartingWith(static_cast<WCHAR>(c), indices, count);
        std::vector<uint16_t> scanned;
        for (uint32_t i = 0; i < kFunctionNameCount; ++i) {
            const char16_t first = FunctionNameTable[i].Text[0];
            // Below 128 the first character must match exactly. All characters from 128 up share
            // one list, namely the names whose first character is also 128 or above.
            if (c < 128 ? first == c : first >= 128) scanned.push_back(static_cast<uint16_t>(i));
        }
        // Must stop the test on a mismatch, since the counting below uses the returned indices as
        // positions in seen and relies on their being valid.
        ASSERT_EQ(std::vector<uint16_t>(indices, indices + count), scanned) << c;
        // The shared list comes back for every character from 128 up, so counting it would add to
        // the same entries thousands of times.
        if (c < 128)
            for (uint32_t k = 0; k < count; ++k) ++seen[indices[k]];
    }
    // Exactly one means that no name is missing or listed twice. It also requires every name to
    // begin below 128, as any other would be left at 0.
    for (uint32_t i = 0; i < kFunctionNameCount; ++i) EXPECT_EQ(seen[i], 1) << i;
}

// By first and second character: every name that begins with both, or has
// only one character with or without its bracket, in the table's order.
TEST(FunctionNameIndex, ListsEveryNameThatCouldMatchTheFirstTwoCharactersInTableOrder)
{
    // A sample, because all pairs of 16-bit characters would be over four billion. It has both
    // sides of the 127 and 128 boundary, the two ends of the range, the bracket, and letters with
    // and without a matching name.
    const char16_t kCharacters[] = {0,     u'(',  u'A', u'B', u'C', u'E', u'I', u'N', u'S',
                                    u'X',  u'Z',  u'@', u'{', u'&', u'1', 127,  128,  0x00C4,
                                    0x0394, 0xFF08, 0xFFFF};
    // The rule of the test above for one character: a is the character looked up, b the one in the
    // name.
    auto below128 = [](char16_t a, char16_t b) { return a < 128 ? a == b : b >= 128; };
    for (const char16_t first : kCharacters)
        for (const char16_t second : kCharacters) {
            const uint16_t* indices = nullptr;
            uint32_t count = 0;
            FunctionNamesStartingWith(first, second, indices, count);
            std::vector<uint16_t> scanned;
            for (uint32_t i = 0; i < kFunctionNameCount; ++i) {
                const char16_t* text = FunctionNameTable[i].Text;
                // The third character is read only after the second proved to be a bracket, so the
                // check does not run past the end of a one-character text.
                const bool oneCharacter = text[1] == 0 || (text[1] == u'(' && text[2] == 0);
                // A one-character name stays in the list whatever the second character is. For E
                // and X the scan takes E( as well as EXP(, while for E and Z it takes E( but not
                // EXP(.
                if (below128(first, text[0]) && (oneCharacter || below128(second, text[1])))
                    scanned.push_back(static_cast<uint16_t>(i));
            }
            // Compared as sequences, so a right set of names in the wrong order fails too. The
            // characters are printed as numbers because some of them, such as 0 and 127, have no
            // visible form.
            ASSERT_EQ(std::vector<uint16_t>(indices, indices + count), scanned)
                << static_cast<int>(first) << " " << static_cast<int>(second);
        }
}

} // namespace
} // namespace compiler_test
