#!/usr/bin/Rscript
# Independent reference values for exact_tests_test.cc, from R's own
# binom.test, fisher.test, prop.test and p.adjust (Debian r-base-core). Run it
# and paste its output into the test. The Katz interval has no function in
# base R: it is written out here from its definition.
options(digits = 17)
f <- function(x) if (is.na(x)) "kNone" else sprintf("%.17g", x)
cat("// binomial: x, n, p, two-sided p\n")
for (c in list(c(1, 1, 1/12), c(0, 10, 1/12), c(3, 10, 1/12), c(50, 600, 1/12),
               c(2, 1000, 1/12), c(120, 1067, 1/12), c(9, 12, 0.25), c(5, 10, 0.5),
               c(0, 5, 0.5), c(83500, 1000000, 1/12), c(10, 36, 1/36), c(30, 36, 1/36),
               c(84300, 1000000, 1/12), c(7, 7, 0.999), c(0, 6, 1/12),
               c(6, 6, 11/12))) {
  cat(sprintf("{%.0f, %.0f, %s, %s},\n", c[1], c[2], f(c[3]), f(binom.test(c[1], c[2], c[3])$p.value)))
}
cat("// fisher: a, b, c, d, two-sided p\n")
for (t in list(c(3, 5, 10, 2), c(0, 10, 5, 5), c(1, 0, 0, 1), c(12, 88, 1000, 9000),
               c(500, 9500, 400, 9600), c(1, 5, 0, 0), c(2, 0, 3, 0),
               c(100000, 900000, 49000, 451000), c(1, 0, 5, 1000), c(3, 3, 3, 3),
               c(40, 60, 20, 80))) {
  p <- fisher.test(matrix(t, 2, byrow = TRUE))$p.value
  cat(sprintf("{%.0f, %.0f, %.0f, %.0f, %s},\n", t[1], t[2], t[3], t[4], f(p)))
}
cat("// wilson: x, n, level, low, high\n")
for (c in list(c(0, 10, 0.95), c(10, 10, 0.95), c(3, 17, 0.95), c(1, 1, 0.95),
               c(500, 6000, 0.99), c(1, 3, 0.5))) {
  ci <- suppressWarnings(prop.test(c[1], c[2], conf.level = c[3], correct = FALSE))$conf.int
  cat(sprintf("{%.0f, %.0f, %s, %s, %s},\n", c[1], c[2], f(c[3]), f(ci[1]), f(ci[2])))
}
# The interval holds the ratio of the counts: 0 is the low bound at o = 0, and
# at cs = 0 (no ratio) there is no high bound; the other bound comes from the
# table with 0.5 added to each cell.
cat("// katz: o, n, cs, c, level, low, high\n")
for (c in list(c(12, 100, 30, 400, 0.95), c(0, 50, 7, 70, 0.95), c(5, 5, 0, 9, 0.9),
               c(0, 8, 0, 10, 0.95))) {
  o <- c[1]; n <- c[2]; cs <- c[3]; cc <- c[4]
  if (o == 0 || cs == 0) { o <- o + 0.5; n <- n + 1; cs <- cs + 0.5; cc <- cc + 1 }
  z <- qnorm(1 - (1 - c[5]) / 2)
  lr <- log((o / n) / (cs / cc)); se <- sqrt(1/o - 1/n + 1/cs - 1/cc)
  low <- if (c[1] == 0) 0 else exp(lr - z * se)
  high <- if (c[3] == 0) NA else exp(lr + z * se)
  cat(sprintf("{%.0f, %.0f, %.0f, %.0f, %s, %s, %s},\n", c[1], c[2], c[3], c[4], f(c[5]),
              f(low), f(high)))
}
cat("// bh\n")
cat(paste(sapply(p.adjust(c(0.01, 0.04, 0.03, NA, 0.04, 0.5, 0.001), "BH"), f), collapse = ", "), "\n")
cat("// z at 0.95, 0.99\n", f(qnorm(0.975)), f(qnorm(0.995)), "\n")
