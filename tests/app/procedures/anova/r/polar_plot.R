# The positions of the polar plot test table: Rscript polar_plot.R
r <- c(1, 2.5, 0.75, -3, 1.8)
t <- c(0, 90, 200, 315, 45)
p <- function(theta) { x <- r * cos(theta); y <- r * sin(theta); cat(sprintf("%.17g", x), "\n"); cat(sprintf("%.17g", y), "\n") }
cat("degrees ccw right\n"); p(t * pi / 180)
cat("degrees cw right\n"); p(-(t * pi / 180))
cat("degrees ccw top\n"); p(t * pi / 180 + pi / 2)
cat("hundredths ccw right\n"); p(t * pi / 50)
cat("radians cw left\n"); p(-t + pi)
cat("radians ccw bottom\n"); p(t + 3 * pi / 2)
o <- order(r); cat("order by radius", o, "\n")
