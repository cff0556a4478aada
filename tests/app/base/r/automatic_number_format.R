# Expected texts of the automatic number format (number_format_test.cpp,
# "AutomaticDigitsAreTheCorrectlyRoundedDecimal"): Rscript automatic_number_format.R
# The format shows nine decimals below 10^6 and fifteen significant digits
# from there, correctly rounded, without trailing zeros:
#   below 10^6:  sprintf("%.9f", x), trailing zeros and a bare point dropped
#   from 10^6:   sprintf("%.15g", x) (formatC(x, digits = 15, format = "g"))
# In fixed notation from 10^15 on (kind 0) the fifteen digits of
# sprintf("%.14e", x) stand before zeros; in exponent notation (kind 2 above
# 10^14) the fourteen of sprintf("%.13e", x) in the engineering form.
auto <- function(x) {
  if (abs(x) < 1e6) sub("\\.$", "", sub("0+$", "", sprintf("%.9f", x))) else sprintf("%.15g", x)
}
show <- function(label, x) cat(sprintf("%-28s %-24.17g %s\n", label, x, auto(x)))
for (x in c(9.9999999995, 99999.9999999995, 999999.999999999, 999999.9999999995, 1e6 + 0.1,
            99999999999999.5, 99999999999999.9, 1e14, 1e14 + 0.5))
  show("near a power of ten", x)
for (k in 9:13) show(sprintf("10^%d + 0.5", k), 10^k + 0.5)
show("-(10^9 + 0.5)", -(1e9 + 0.5))
show("0.1 + 0.2", 0.1 + 0.2)
show("1/3", 1/3)
for (k in 0:14) show(sprintf("2/3 * 10^%d", k), 2/3 * 10^k)
show("2^-10 (a tie, to even)", 2^-10)
show("5e-10", 5e-10)
show("1e-8", 1e-8)
show("1.0000000005", 1.0000000005)
show("123456789.123456789", 123456789.123456789)
show("9999999.95", 9999999.95)
show("smallest denormal", 5e-324)
show("-smallest denormal", -5e-324)
show("smallest normal", 2.2250738585072014e-308)
show("-1e-12", -1e-12)
cat("kind 0 from 10^15: sprintf('%.14e')\n")
for (x in c(123456789012345678, 4503599627370495.5)) cat(sprintf("  %.17g %s\n", x, sprintf("%.14e", x)))
cat("exponent: sprintf('%.13e')\n")
for (x in c(1e14 + 0.5, 1.7976931348623155e308, 1.7976931348623157e308)) cat(sprintf("  %.17g %s\n", x, sprintf("%.13e", x)))
