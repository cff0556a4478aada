/*
 * Narrows the start of an operand down to the rows of the name table that could match it. The
 * table ties each spelling to its numbers, such as 1 and 58 for NOT(, and aliases share them, as
 * VAL( and VALUE( do. Two indexes over the table hold row numbers, one grouped by the first
 * character and one by the first two, and each is built at the first call of its own lookup. Both
 * keep table order inside a group, so moving a row can change which name is tried first. A lookup
 * gives candidates only; the rest of the name is still to be compared.
 */
#include "app/formula/function_names.h"

#include <vector>

// Tried in this order at the start of an operand: ROW( and COLUMN( come
// before the keywords ROW and COLUMN, and the keywords before any other name.
const FunctionName FunctionNameTable[kFunctionNameCount] = {
    {u"NOT(", 1, 58, Family::Fixed, 1, 0},
    {u"@SYSTEMMETRICS(", 1, 122, Family::Fixed, 1, 0},
    {u"DATE(", 1, 132, Family::Fixed, 1, 0},
    {u"DAY(", 1, 133, Family::Fixed, 1, 0},
    {u"MONTH(", 1, 134, Family::Fixed, 1, 0},
    {u"YEAR(", 1, 135, Family::Fixed, 1, 0},
    {u"WEEKDAY(", 1, 136, Family::Fixed, 1, 0},
    {u"WEEKNUM(", 1, 137, Family::Fixed, 1, 0},
    {u"DATEVAL(", 1, 147, Family::Fixed, 1, 0},
    {u"DATEVALUE(", 1, 147, Family::Fixed, 1, 0},
    {u"DATEFRAC(", 1, 138, Family::Fixed, 1, 0},
    {u"TIME(", 1, 139, Family::Fixed, 1, 0},
    {u"TIMEVAL(", 1, 140, Family::Fixed, 1, 0},
    {u"TIMEVALUE(", 1, 140, Family::Fixed, 1, 0},
    {u"TIMEFRAC(", 1, 141, Family::Fixed, 1, 0},
    {u"CHAR(", 1, 131, Family::Fixed, 1, 0},
    {u"CODE(", 1, 144, Family::Fixed, 1, 0},
    {u"LEN(", 1, 145, Family::Fixed, 1, 0},
    {u"VAL(", 1, 146, Family::Fixed, 1, 0},
    {u"VALUE(", 1, 146, Family::Fixed, 1, 0},
    {u"UPPER(", 1, 148, Family::Fixed, 1, 0},
    {u"LOWER(", 1, 149, Family::Fixed, 1, 0},
    {u"REVERSE(", 1, 164, Family::Fixed, 1, 0},
    {u"PROPER(", 1, 165, Family::Fixed, 1, 0},
    {u"SYS(", 1, 160, Family::Fixed, 1, 0},
    {u"INFO(", 1, 160, Family::Fixed, 1, 0},
    {u"NORMSDIST(", 1, 194, Family::Fixed, 1, 0},
    {u"NORMSINV(", 1, 196, Family::Fixed, 1, 0},
    {u"ISNUMBER(", 1, 168, Family::Fixed, 1, 0},
    {u"ISSTRING(", 1, 169, Family::Fixed, 1, 0},
    {u"ISEMPTY(", 1, 170, Family::Fixed, 1, 0},
    {u"DEC2HEX(", 2, 39, Family::Fixed, 1, 0},
    {u"HEX2DEC(", 2, 40, Family::Fixed, 1, 0},
    {u"RNDEXPONENTIAL(", 2, 68, Family::Fixed, 1, 0},
    {u"RNDSTUDENTT(", 2, 73, Family::Fixed, 1, 0},
    {u"RNDCHI2(", 2, 75, Family::Fixed, 1, 0},
    {u"RNDPOISSON(", 2, 76, Family::Fixed, 1, 0},
    {u"MD5(", 2, 120, Family::Fixed, 1, 0},
    {u"RSHASH(", 2, 121, Family::Fixed, 1, 0},
    {u"ARABIC(", 2, 125, Family::Fixed, 1, 0},
    {u"ULEN(", 2, 130, Family::Fixed, 1, 0},
    {u"UNIT(", 2, 134, Family::Fixed, 1, 0},
    {u"MAGIC(", 2, 165, Family::Fixed, 1, 0},
    {u"ACHAR(", 2, 189, Family::Fixed, 1, 0},
    {u"ACODE(", 2, 190, Family::Fixed, 1, 0},
    {u"@PARAMLIST(", 2, 223, Family::Fixed, 1, 0},
    {u"VPERCRANKR(", 1, 98, Family::Fixed, 2, 0},
    {u"LEFT(", 1, 153, Family::Fixed, 2, 0},
    {u"RIGHT(", 1, 157, Family::Fixed, 2, 0},
    {u"STR(", 1, 158, Family::Fixed, 2, 0},
    {u"REPT(", 1, 161, Family::Fixed, 2, 0},
    {u"CELL(", 1, 162, Family::Fixed, 2, 0},
    {u"TDIST(", 1, 190, Family::Fixed, 2, 0},
    {u"CHIDIST(", 1, 192, Family::Fixed, 2, 0},
    {u"@HMTABLE(", 1, 193, Family::Fixed, 2, 0},
    {u"TINV(", 1, 195, Family::Fixed, 2, 0},
    {u"@KSTABLE(", 1, 197, Family::Fixed, 2, 0},
    {u"POISSON(", 1, 211, Family::Fixed, 2, 0},
    {u"CHIINV(", 1, 213, Family::Fixed, 2, 0},
    {u"CELLVALUE(", 1, 171, Family::Fixed, 2, 0},
    {u"PDFSTUDENTT(", 2, 51, Family::Fixed, 2, 0},
    {u"PDFCHI2(", 2, 53, Family::Fixed, 2, 0},
    {u"PDFPOISSON(", 2, 54, Family::Fixed, 2, 0},
    {u"CDFSTUDENTT(", 2, 56, Family::Fixed, 2, 0},
    {u"CDFCHI2(", 2, 58, Family::Fixed, 2, 0},
    {u"CDFPOISSON(", 2, 59, Family::Fixed, 2, 0},
    {u"PDFEXPONENTIAL(", 2, 66, Family::Fixed, 2, 0},
    {u"CDFEXPONENTIAL(", 2, 67, Family::Fixed, 2, 0},
    {u"RNDWEIBULL(", 2, 71, Family::Fixed, 2, 0},
    {u"RNDNORMAL(", 2, 72, Family::Fixed, 2, 0},
    {u"RNDF(", 2, 74, Family::Fixed, 2, 0},
    {u"RNDUNIFORM(", 2, 77, Family::Fixed, 2, 0},
    {u"RNDBINOMIAL(", 2, 78, Family::Fixed, 2, 0},
    {u"RNDLOGNORMAL(", 2, 79, Family::Fixed, 2, 0},
    {u"RNDBETA(", 2, 82, Family::Fixed, 2, 0},
    {u"RNDGAMMA(", 2, 85, Family::Fixed, 2, 0},
    {u"HYPOT(", 2, 122, Family::Fixed, 2, 0},
    {u"MRND(", 2, 166, Family::Fixed, 2, 0},
    {u"COMPLEX(", 2, 180, Family::Fixed, 2, 0},
    {u"POLAR(", 2, 184, Family::Fixed, 2, 0},
    {u"IF(", 1, 39, Family::Fixed, 3, 0},
    {u"MID(", 1, 163, Family::Fixed, 3, 0},
    {u"FDIST(", 1, 191, Family::Fixed, 3, 0},
    {u"BINOMIAL(", 1, 198, Family::Fixed, 3, 0},
    {u"@MWTABLE(", 1, 210, Family::Fixed, 3, 0},
    {u"FINV(", 1, 212, Family::Fixed, 3, 0},
    {u"QTUKEY(", 1, 214, Family::Fixed, 3, 0},
    {u"PTUKEY(", 1, 215, Family::Fixed, 3, 0},
    {u"PDFNORMAL(", 2, 50, Family::Fixed, 3, 0},
    {u"PDFF(", 2, 52, Family::Fixed, 3, 0},
    {u"CDFNORMAL(", 2, 55, Family::Fixed, 3, 0},
    {u"CDFF(", 2, 57, Family::Fixed, 3, 0},
    {u"PDFUNIFORM(", 2, 60, Family::Fixed, 3, 0},
    {u"CDFUNIFORM(", 2, 61, Family::Fixed, 3, 0},
    {u"PDFBINOMIAL(", 2, 62, Family::Fixed, 3, 0},
    {u"CDFBINOMIAL(", 2, 63, Family::Fixed, 3, 0},
    {u"PDFLOGNORMAL(", 2, 64, Family::Fixed, 3, 0},
    {u"CDFLOGNORMAL(", 2, 65, Family::Fixed, 3, 0},
    {u"PDFWEIBULL(", 2, 69, Family::Fixed, 3, 0},
    {u"CDFWEIBULL(", 2, 70, Family::Fixed, 3, 0},
    {u"PDFBETA(", 2, 80, Family::Fixed, 3, 0},
    {u"CDFBETA(", 2, 81, Family::Fixed, 3, 0},
    {u"PDFGAMMA(", 2, 83, Family::Fixed, 3, 0},
    {u"CDFGAMMA(", 2, 84, Family::Fixed, 3, 0},
    {u"BINOMIALLOW(", 2, 91, Family::Fixed, 3, 0},
    {u"BINOMIALHIGH(", 2, 92, Family::Fixed, 3, 0},
    {u"CONVERT(", 2, 127, Family::Fixed, 3, 0},
    {u"NCTDIST(", 2, 128, Family::Fixed, 3, 0},
    {u"NCTINV(", 2, 129, Family::Fixed, 3, 0},
    {u"CVEC(", 2, 175, Family::Fixed, 3, 0},
    {u"RVEC(", 2, 176, Family::Fixed, 3, 0},
    {u"@BASAMPLESIZE(", 2, 222, Family::Fixed, 3, 0},
    {u"FISHER(", 2, 219, Family::Fixed, 4, 0},
    {u"LOG(", 1, 40, Family::RangeArguments, 1, 1},
    {u"LN(", 1, 41, Family::RangeArguments, 1, 1},
    {u"EXP(", 1, 42, Family::RangeArguments, 1, 1},
    {u"SQRT(", 1, 43, Family::RangeArguments, 1, 1},
    {u"SIN(", 1, 44, Family::RangeArguments, 1, 1},
    {u"COS(", 1, 45, Family::RangeArguments, 1, 1},
    {u"TAN(", 1, 46, Family::RangeArguments, 1, 1},
    {u"ATAN(", 1, 47, Family::RangeArguments, 1, 1},
    {u"ASIN(", 1, 48, Family::RangeArguments, 1, 1},
    {u"ACOS(", 1, 49, Family::RangeArguments, 1, 1},
    {u"INT(", 1, 50, Family::RangeArguments, 1, 1},
    {u"RND(", 1, 51, Family::RangeArguments, 1, 1},
    {u"RAND(", 1, 51, Family::RangeArguments, 1, 1},
    {u"SIGN(", 1, 52, Family::RangeArguments, 1, 1},
    {u"ODD(", 1, 53, Family::RangeArguments, 1, 1},
    {u"FACT(", 1, 54, Family::RangeArguments, 1, 1},
    {u"ABS(", 1, 55, Family::RangeArguments, 1, 1},
    {u"LOGIT(", 1, 78, Family::RangeArguments, 1, 1},
    {u"ALOGIT(", 1, 79, Family::RangeArguments, 1, 1},
    {u"TRUNC(", 1, 101, Family::RangeArguments, 1, 1},
    {u"GAMMA(", 1, 123, Family::RangeArguments, 1, 1},
    {u"GAMMALN(", 1, 124, Family::RangeArguments, 1, 1},
    {u"COSH(", 1, 125, Family::RangeArguments, 1, 1},
    {u"SINH(", 1, 126, Family::RangeArguments, 1, 1},
    {u"TANH(", 1, 127, Family::RangeArguments, 1, 1},
    {u"RADIANS(", 1, 128, Family::RangeArguments, 1, 1},
    {u"DEGREES(", 1, 129, Family::RangeArguments, 1, 1},
    {u"ACOSH(", 2, 32, Family::RangeArguments, 1, 1},
    {u"ASINH(", 2, 33, Family::RangeArguments, 1, 1},
    {u"ATANH(", 2, 34, Family::RangeArguments, 1, 1},
    {u"CEIL(", 2, 41, Family::RangeArguments, 1, 1},
    {u"FLOOR(", 2, 42, Family::RangeArguments, 1, 1},
    {u"ERF(", 2, 44, Family::RangeArguments, 1, 1},
    {u"ERFC(", 2, 45, Family::RangeArguments, 1, 1},
    {u"ERFINV(", 2, 46, Family::RangeArguments, 1, 1},
    {u"ERFCINV(", 2, 47, Family::RangeArguments, 1, 1},
    {u"SININTEGRAL(", 2, 48, Family::RangeArguments, 1, 1},
    {u"COSINTEGRAL(", 2, 49, Family::RangeArguments, 1, 1},
    {u"SQRTX(", 2, 133, Family::RangeArguments, 1, 1},
    {u"INV(", 2, 136, Family::RangeArguments, 1, 1},
    {u"TRANSPOSE(", 2, 137, Family::RangeArguments, 1, 1},
    {u"DETERM(", 2, 138, Family::RangeArguments, 1, 1},
    {u"NROW(", 2, 142, Family::RangeArguments, 1, 1},
    {u"NCOL(", 2, 143, Family::RangeArguments, 1, 1},
    {u"CMAX(", 2, 144, Family::RangeArguments, 1, 1},
    {u"CMIN(", 2, 145, Family::RangeArguments, 1, 1},
    {u"CSUM(", 2, 146, Family::RangeArguments, 1, 1},
    {u"CSSQ(", 2, 147, Family::RangeArguments, 1, 1},
    {u"RMAX(", 2, 148, Family::RangeArguments, 1, 1},
    {u"RMIN(", 2, 149, Family::RangeArguments, 1, 1},
    {u"RSUM(", 2, 150, Family::RangeArguments, 1, 1},
    {u"RSSQ(", 2, 151, Family::RangeArguments, 1, 1},
    {u"SSCP(", 2, 152, Family::RangeArguments, 1, 1},
    {u"TRACE(", 2, 153, Family::RangeArguments, 1, 1},
    {u"MMAX(", 2, 154, Family::RangeArguments, 1, 1},
    {u"MMIN(", 2, 155, Family::RangeArguments, 1, 1},
    {u"MSUM(", 2, 156, Family::RangeArguments, 1, 1},
    {u"MSSQ(", 2, 157, Family::RangeArguments, 1, 1},
    {u"DIAG(", 2, 158, Family::RangeArguments, 1, 1},
    {u"MCOV(", 2, 159, Family::RangeArguments, 1, 1},
    {u"MCOR(", 2, 161, Family::RangeArguments, 1, 1},
    {u"HESSENBERG(", 2, 162, Family::RangeArguments, 1, 1},
    {u"BALANCE(", 2, 164, Family::RangeArguments, 1, 1},
    {u"ISPRIME(", 2, 167, Family::RangeArguments, 1, 1},
    {u"SQUARE(", 2, 169, Family::RangeArguments, 1, 1},
    {u"EIG(", 2, 170, Family::RangeArguments, 1, 1},
    {u"PHASE(", 2, 181, Family::RangeArguments, 1, 1},
    {u"NORM(", 2, 182, Family::RangeArguments, 1, 1},
    {u"CONJ(", 2, 183, Family::RangeArguments, 1, 1},
    {u"IM(", 2, 185, Family::RangeArguments, 1, 1},
    {u"RE(", 2, 186, Family::RangeArguments, 1, 1},
    {u"CSQRT(", 2, 188, Family::RangeArguments, 1, 1},
    {u"NEXTPRIME(", 2, 191, Family::RangeArguments, 1, 1},
    {u"EPS(", 2, 192, Family::RangeArguments, 1, 1},
    {u"RANK(", 2, 193, Family::RangeArguments, 1, 1},
    {u"PINV(", 2, 194, Family::RangeArguments, 1, 1},
    {u"SEC(", 2, 205, Family::RangeArguments, 1, 1},
    {u"CSC(", 2, 206, Family::RangeArguments, 1, 1},
    {u"COT(", 2, 207, Family::RangeArguments, 1, 1},
    {u"SECH(", 2, 208, Family::RangeArguments, 1, 1},
    {u"CSCH(", 2, 209, Family::RangeArguments, 1, 1},
    {u"COTH(", 2, 210, Family::RangeArguments, 1, 1},
    {u"ASEC(", 2, 211, Family::RangeArguments, 1, 1},
    {u"ACSC(", 2, 212, Family::RangeArguments, 1, 1},
    {u"ACOT(", 2, 213, Family::RangeArguments, 1, 1},
    {u"ASECH(", 2, 214, Family::RangeArguments, 1, 1},
    {u"ACSCH(", 2, 215, Family::RangeArguments, 1, 1},
    {u"ACOTH(", 2, 216, Family::RangeArguments, 1, 1},
    {u"RESAMPLE(", 2, 217, Family::RangeArguments, 1, 1},
    {u"FISHERR2Z(", 2, 220, Family::RangeArguments, 1, 1},
    {u"FISHERZ2R(", 2, 221, Family::RangeArguments, 1, 1},
    {u"RNDNORM(", 1, 56, Family::RangeArguments, 2, 1},
    {u"RANDNORM(", 1, 56, Family::RangeArguments, 2, 1},
    {u"MOD(", 1, 57, Family::RangeArguments, 2, 1},
    {u"POWER(", 1, 59, Family::RangeArguments, 2, 1},
    {u"ROUND(", 1, 100, Family::RangeArguments, 2, 1},
    {u"BESSELJ(", 2, 35, Family::RangeArguments, 2, 1},
    {u"BESSELY(", 2, 36, Family::RangeArguments, 2, 1},
    {u"BESSELI(", 2, 37, Family::RangeArguments, 2, 1},
    {u"BESSELK(", 2, 38, Family::RangeArguments, 2, 1},
    {u"ATAN2(", 2, 43, Family::RangeArguments, 2, 1},
    {u"BETA(", 2, 86, Family::RangeArguments, 2, 1},
    {u"SOLVE(", 2, 163, Family::RangeArguments, 2, 1},
    {u"PRND(", 2, 168, Family::RangeArguments, 2, 1},
    {u"KRON(", 2, 177, Family::RangeArguments, 2, 1},
    {u"CDEL(", 2, 173, Family::RangeArguments, 1, 2},
    {u"RDEL(", 2, 174, Family::RangeArguments, 1, 2},
    {u"SVD(", 2, 179, Family::RangeArguments, 1, 2},
    {u"SUBSAMPLE(", 2, 218, Family::RangeArguments, 1, 2},
    {u"INDEX(", 2, 139, Family::RangeArguments, 1, 3},
    {u"CBIND(", 2, 171, Family::RangeArguments, -2, 1},
    {u"RBIND(", 2, 172, Family::RangeArguments, -2, 1},
    {u"ROW(", 2, 89, Family::List, 0, 1},
    {u"COLUMN(", 2, 90, Family::List, 0, 1},
    {u"VSUM(", 1, 81, Family::List, 1, 2},
    {u"VCOUNT(", 1, 82, Family::List, 1, 2},
    {u"VAVG(", 1, 83, Family::List, 1, 2},
    {u"VAVERAGE(", 1, 83, Family::List, 1, 2},
    {u"VMAX(", 1, 84, Family::List, 1, 2},
    {u"VMIN(", 1, 85, Family::List, 1, 2},
    {u"VSTD(", 1, 86, Family::List, 1, 2},
    {u"VSTDEV(", 1, 86, Family::List, 1, 2},
    {u"VVAR(", 1, 87, Family::List, 1, 2},
    {u"VSUMNEG(", 1, 88, Family::List, 1, 2},
    {u"VSUMPOS(", 1, 89, Family::List, 1, 2},
    {u"VCOUNTNEG(", 1, 90, Family::List, 1, 2},
    {u"VCOUNTPOS(", 1, 91, Family::List, 1, 2},
    {u"VSEM(", 1, 92, Family::List, 1, 2},
    {u"VTESTNORM(", 1, 93, Family::List, 1, 2},
    {u"VMEDIAN(", 1, 95, Family::List, 1, 2},
    {u"VAVEDEV(", 1, 102, Family::List, 1, 2},
    {u"VCOEFVAR(", 1, 103, Family::List, 1, 2},
    {u"VGEOMEAN(", 1, 104, Family::List, 1, 2},
    {u"DAYNAME(", 1, 142, Family::List, 1, 2},
    {u"MONTHNAME(", 1, 143, Family::List, 1, 2},
    {u"VSUMSQ(", 2, 124, Family::List, 1, 2},
    {u"ROMAN(", 2, 126, Family::List, 1, 2},
    {u"VHARMEAN(", 2, 132, Family::List, 1, 2},
    {u"ZERO(", 2, 135, Family::List, 1, 2},
    {u"ONES(", 2, 178, Family::List, 1, 2},
    {u"VCOVAR(", 1, 94, Family::List, 2, 3},
    {u"VPERCENTILE(", 1, 96, Family::List, 2, 3},
    {u"VPERCRANK(", 1, 97, Family::List, 2, 3},
    {u"VCORREL(", 1, 105, Family::List, 2, 3},
    {u"VSLOPE(", 1, 108, Family::List, 2, 3},
    {u"VTRIMMEAN(", 2, 97, Family::List, 2, 3},
    {u"VTRIMMEANSEM(", 2, 98, Family::List, 2, 3},
    {u"MAKE(", 2, 141, Family::List, 2, 3},
    {u"VTRIMMEANLOW(", 2, 99, Family::List, 3, 4},
    {u"VTRIMMEANHIGH(", 2, 100, Family::List, 3, 4},
    {u"AND(", 1, 110, Family::List, 1, 0},
    {u"OR(", 1, 111, Family::List, 1, 0},
    {u"CONCAT(", 1, 159, Family::List, 1, 0},
    {u"CATEGORIZE(", 1, 167, Family::List, 2, 0},
    {u"CATEGORISE(", 1, 167, Family::List, 2, 0},
    {u"ANY(", 2, 88, Family::List, 2, 0},
    {u"AUC(", 1, 121, Family::List, 5, 0},
    {u"SUM(", 1, 60, Family::Aggregate, 0, 0},
    {u"COUNT(", 1, 61, Family::Aggregate, 0, 0},
    {u"AVG(", 1, 62, Family::Aggregate, 0, 0},
    {u"AVERAGE(", 1, 62, Family::Aggregate, 0, 0},
    {u"MAX(", 1, 63, Family::Aggregate, 0, 0},
    {u"MIN(", 1, 64, Family::Aggregate, 0, 0},
    {u"STD(", 1, 68, Family::Aggregate, 0, 0},
    {u"STDEV(", 1, 68, Family::Aggregate, 0, 0},
    {u"VAR(", 1, 67, Family::Aggregate, 0, 0},
    {u"VARP(", 1, 66, Family::Aggregate, 0, 0},
    {u"STDP(", 1, 65, Family::Aggregate, 0, 0},
    {u"SUMNEG(", 1, 69, Family::Aggregate, 0, 0},
    {u"SUMPOS(", 1, 70, Family::Aggregate, 0, 0},
    {u"COUNTNEG(", 1, 71, Family::Aggregate, 0, 0},
    {u"COUNTPOS(", 1, 72, Family::Aggregate, 0, 0},
    {u"SEM(", 1, 73, Family::Aggregate, 0, 0},
    {u"COVAR(", 1, 74, Family::Aggregate, 0, 0},
    {u"AVEDEV(", 1, 75, Family::Aggregate, 0, 0},
    {u"COEFVAR(", 1, 76, Family::Aggregate, 0, 0},
    {u"GEOMEAN(", 1, 77, Family::Aggregate, 0, 0},
    {u"CORREL(", 1, 106, Family::Aggregate, 0, 0},
    {u"SLOPE(", 1, 107, Family::Aggregate, 0, 0},
    {u"COUNTS(", 1, 80, Family::Aggregate, 0, 0},
    {u"MEDIAN(", 2, 101, Family::Aggregate, 0, 0},
    {u"SUMSQ(", 2, 123, Family::Aggregate, 0, 0},
    {u"HARMEAN(", 2, 131, Family::Aggregate, 0, 0},
    {u"AUCT(", 1, 120, Family::Aggregate, 1, 0},
    {u"TRIMMEAN(", 2, 93, Family::Aggregate, 1, 0},
    {u"TRIMMEANSEM(", 2, 94, Family::Aggregate, 1, 0},
    {u"PERCENTILE(", 2, 102, Family::Aggregate, 1, 0},
    {u"PERCRANK(", 2, 103, Family::Aggregate, 1, 0},
    {u"TRIMMEANLOW(", 2, 95, Family::Aggregate, 2, 0},
    {u"TRIMMEANHIGH(", 2, 96, Family::Aggregate, 2, 0},
    {u"CHIGH(", 1, 177, Family::Constant, 0, 0},
    {u"RHIGH(", 1, 178, Family::Constant, 0, 0},
    {u"PI(", 1, 182, Family::Constant, 0, 0},
    {u"TODAY(", 1, 183, Family::Constant, 0, 0},
    {u"NOW(", 1, 184, Family::Constant, 0, 0},
    {u"E(", 2, 87, Family::Constant, 0, 0},
    {u"CRND(", 2, 187, Family::Constant, 0, 0},
    {u"LIGHTSPEED(", 2, 195, Family::Constant, 0, 0},
    {u"AVOGADRO(", 2, 196, Family::Constant, 0, 0},
    {u"FARADAY(", 2, 197, Family::Constant, 0, 0},
    {u"PLANCK(", 2, 198, Family::Constant, 0, 0},
    {u"RYDBERG(", 2, 199, Family::Constant, 0, 0},
    {u"BOHRRADIUS(", 2, 200, Family::Constant, 0, 0},
    {u"AMU(", 2, 201, Family::Constant, 0, 0},
    {u"GASCONST(", 2, 202, Family::Constant, 0, 0},
    {u"BOLTZMANN(", 2, 203, Family::Constant, 0, 0},
    {u"BOHRMAGNETON(", 2, 204, Family::Constant, 0, 0},
    {u"{", 2, 140, Family::MatrixLiteral, 0, 0},
    {u"ROW", 1, 174, Family::Keyword, 0, 0},
    {u"COLUMN", 1, 175, Family::Keyword, 0, 0},
    {u"TRUE", 1, 180, Family::Keyword, 0, 0},
    {u"FALSE", 1, 181, Family::Keyword, 0, 0},
    {u"SCRIPT{", 1, 231, Family::ScriptBlock, 0, 0},
    {u"X", 1, 185, Family::VariableX, 0, 0},
    {u"&X", 0, 0, Family::Macro, 0, 0},
    {u"&Y", 0, 0, Family::Macro, 1, 0},
    {u"&FILTER", 0, 0, Family::Macro, 2, 0},
};

namespace {

// The table's entry numbers grouped by first character, each group in
// table order, so that a lookup tries the same names in the same order as
// a scan of the whole table would, minus those that cannot match.
struct FirstCharacterIndex {
    // Buckets are numbered 0 to 128; the array of starts has one place more, which closes the last
    // bucket.
    static constexpr uint32_t kBuckets = 129; // ASCII, then one for the rest
    // Bucket b begins at start[b] in entries and ends before start[b + 1], so an empty bucket
    // shows two equal numbers. The three names with & fill places 0 to 2 and the six with @ places
    // 3 to 8: start[38] is 0, start[39] to start[64] are 3 and start[65] is 9.
    uint16_t start[kBuckets + 1] = {};
    // A name has one first character, so one place for each table row is enough. The 16-bit
    // numbers here and in start hold for a table of up to 65535 rows.
    uint16_t entries[kFunctionNameCount] = {};

    // Case is not folded: R goes to bucket 82 and r to 114. No name in the table starts with a
    // small letter, so a caller that accepts small letters must upper-case them before the lookup.
    static uint32_t BucketOf(char16_t c) { return c < 128 ? c : 128; }

    // A counting sort: count the rows of each bucket, add the counts up to starting places, then
    // deal out the row numbers. It reads the first character of every row, so kFunctionNameCount
    // must equal the number of rows written in the table; with a larger count the surplus rows
    // would have no text to read.
    FirstCharacterIndex()
    {
        uint16_t counts[kBuckets] = {};
        for (const FunctionName& entry : FunctionNameTable) ++counts[BucketOf(entry.Text[0])];
        // Since start[0] is 0, each step turns a count into the place where the next bucket
        // begins: bucket 38 begins at 0 and has three names, so start[39] becomes 3.
        for (uint32_t b = 0; b < kBuckets; ++b) start[b + 1] = static_cast<uint16_t>(start[b] + counts[b]);
        uint16_t next[kBuckets];
        // The places to write to advance during the dealing, so they are a copy; start itself must
        // keep the beginnings for the lookups.
        for (uint32_t b = 0; b < kBuckets; ++b) next[b] = start[b];
        // Going through the rows in rising number is what keeps table order inside a bucket:
        // WEEKDAY( lands before WEEKNUM(. At the end next[b] has reached start[b + 1].
        for (uint32_t i = 0; i < kFunctionNameCount; ++i)
            entries[next[BucketOf(FunctionNameTable[i].Text[0])]++] = static_cast<uint16_t>(i);
    }
};

// The same, grouped by the first two characters: a group holds the names
// whose second character is that one, and those a name of one character
// with or without its bracket could match after any character.
struct TwoCharacterIndex {
    // The second character is grouped by the same rule as the first, so all characters from 128 on
    // share one bucket there too.
    static constexpr uint32_t kBuckets = FirstCharacterIndex::kBuckets;
    // 129 times 129 makes 16641 groups, and the highest number GroupOf can give is 128 * 129 + 128
    // = 16640, the last of them.
    static constexpr uint32_t kGroups = kBuckets * kBuckets;
    // A one-letter name, "X" or "E(", fits after whatever comes next.
    static bool FitsAnySecond(const char16_t* text)
    {
        // The order of the tests matters: text[2] is read only once text[1] is known to be a
        // bracket, so the read never goes past the closing zero. The names {, X and E( pass; &X
        // and PI( do not, as their second character belongs to the name.
        return text[1] == 0 || (text[1] == u'(' && text[2] == 0);
    }
    static uint32_t GroupOf(char16_t first, char16_t second)
    {
        return FirstCharacterIndex::BucketOf(first) * kBuckets +
               FirstCharacterIndex::BucketOf(second);
    }

    // Read like the starts of the one-character index, but the closing value is larger than the
    // number of rows, because some rows are entered in many groups.
    uint32_t start[kGroups + 1] = {};
    // The three names that fit any second character take 129 places each, 387 together, and every
    // other name takes one. The size therefore follows from the counting and would change with
    // another one-letter name.
    std::vector<uint16_t> entries;

    // Counts and then fills through one shared walk over the table. As both passes name the same
    // groups for the same rows, each group gets exactly the places counted for it and cannot run
    // into the next.
    TwoCharacterIndex()
    {
        // On the heap, since 16641 counters of four bytes come to about 65 KB, a lot for a stack
        // frame.
        std::vector<uint32_t> counts(kGroups, 0);
        // Calls place once for each group a row belongs to, with the group and the row number. A
        // rule for a further kind of name belongs in here, where both passes see it; in one pass
        // only, the counts and the writes would disagree.
        auto visit = [&](auto&& place) {
            for (uint32_t i = 0; i < kFunctionNameCount; ++i) {
                const char16_t* text = FunctionNameTable[i].Text;
                if (FitsAnySecond(text)) {
                    // The row goes into the whole run of its first character, also where no longer
                    // name has that second character: E with Q finds E( alone, and E with X finds
                    // EXP( and then E(, as in the table.
                    for (uint32_t b = 0; b < kBuckets; ++b)
                        place(FirstCharacterIndex::BucketOf(text[0]) * kBuckets + b, i);
                } else {
                    // Any other name has a second character of its own and can match only there,
                    // so it takes a single place.
                    place(GroupOf(text[0], text[1]), i);
                }
            }
        };
        visit([&](uint32_t group, uint32_t) { ++counts[group]; });
        for (uint32_t g = 0; g < kGroups; ++g) start[g + 1] = start[g] + counts[g];
        // The closing start is the sum of all counts. The vector must have this size before the
        // second pass, which writes by position and does not append.
        entries.resize(start[kGroups]);
        // The copy stops before the closing start, which begins no group and so needs no place to
        // write to.
        std::vector<uint32_t> next(start, start + kGroups);
        visit([&](uint32_t group, uint32_t i) {
            // The outer loop of the walk brings the rows in rising number and a row enters a group
            // at most once, so table order holds here too: R with O gives ROUND(, ROW(, ROMAN( and
            // ROW, the bracketed ROW( before the keyword.
            entries[next[group]++] = static_cast<uint16_t>(i);
        });
    }
};

} // namespace

// Gives the rows whose names can begin with these two characters, as a pointer into the index and
// a count; nothing is copied and the caller frees nothing. L with E gives LEN( and LEFT(, which
// the caller must tell apart by the rest of the text. When the text ends after its first
// character, a zero as the second still finds a one-letter name such as X.
void FunctionNamesStartingWith(WCHAR first, WCHAR second, const uint16_t*& indices,
                               uint32_t& count)
{
    // The first call pays for building the index. The language runs the construction once, even
    // when several threads arrive together, and later calls only read.
    static const TwoCharacterIndex index;
    const uint32_t g = TwoCharacterIndex::GroupOf(first, second);
    // An empty group also gives a pointer, which may be one past the last entry, so count must be
    // checked before anything is read. A first character from 128 on ends up there, since no name
    // begins with one.
    indices = index.entries.data() + index.start[g];
    count = index.start[g + 1] - index.start[g];
}

// The lookup for a caller that knows the first character alone. It gives each row once and at
// least as many as the lookup by two characters: E gives eight rows, from EXP( to E(, while E with
// X gives two of them.
void FunctionNamesStartingWith(WCHAR first, const uint16_t*& indices, uint32_t& count)
{
    // Separate from the index of the other overload, so a program that uses one lookup does not
    // build the other's index.
    static const FirstCharacterIndex index;
    const uint32_t b = FirstCharacterIndex::BucketOf(first);
    // The entries are an array inside the static object, so the pointer stays good between calls
    // and must not be freed.
    indices = index.entries + index.start[b];
    // The 16-bit places are subtracted as int, hence the cast. The starts never fall from one
    // bucket to the next, so the difference is 0 or more before it is converted.
    count = static_cast<uint32_t>(index.start[b + 1] - index.start[b]);
}
