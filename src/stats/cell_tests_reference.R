#!/usr/bin/Rscript
# Independent reference values for cell_tests_test.cc, from R's binom.test,
# prop.test, fisher.test, chisq.test and p.adjust (Debian r-base-core); the
# Katz interval is written out from its definition. Run it and paste its
# output into the test.
options(digits = 17)
f <- function(x) sprintf("%.17g", x)
# Against a share: 6 of 24 at 1/6, and 120 of 1067 at 1/12.
for (c in list(c(6, 24, 1/6), c(120, 1067, 1/12))) {
  o <- c[1]; n <- c[2]; p <- c[3]
  cat("share", o, n, f(p), "z", f((o - n * p) / sqrt(n * p * (1 - p))),
      "exact", f(binom.test(o, n, p)$p.value),
      "wilson", f(prop.test(o, n, correct = FALSE)$conf.int[1] / p),
      f(prop.test(o, n, correct = FALSE)$conf.int[2] / p), "\n")
}
# Against a control: o of n against c of cn.
for (t in list(c(12, 100, 1000, 10000), c(6, 24, 0, 7), c(0, 50, 5, 60))) {
  o <- t[1]; n <- t[2]; c <- t[3]; cn <- t[4]
  z <- sign(o / n - c / cn) * sqrt(prop.test(c(o, c), c(n, cn), correct = FALSE)$statistic)
  fisher <- fisher.test(matrix(c(o, n - o, c, cn - c), 2, byrow = TRUE))$p.value
  a <- o; an <- n; b <- c; bn <- cn
  if (o == 0 || c == 0) { a <- a + 0.5; an <- an + 1; b <- b + 0.5; bn <- bn + 1 }
  lr <- log((a / an) / (b / bn)); se <- sqrt(1 / a - 1 / an + 1 / b - 1 / bn)
  q <- qnorm(0.975)
  cat("control", o, n, c, cn, "expected", f(n * c / cn), "z", f(z), "fisher", f(fisher),
      "katz", f(exp(lr - q * se)), f(exp(lr + q * se)), "\n")
}
p <- c(0.01, NA, 0.04, 0.03, 0.005, NA, 0.2)
cat("holm", sapply(p.adjust(p, "holm"), function(x) if (is.na(x)) "kNone" else f(x)), "\n")
cat("bh", sapply(p.adjust(p, "BH"), function(x) if (is.na(x)) "kNone" else f(x)), "\n")
cat("bonferroni", sapply(p.adjust(p, "bonferroni"), function(x) if (is.na(x)) "kNone" else f(x)), "\n")
# Effect sizes: a goodness of fit and a 2 x 3 table.
g <- suppressWarnings(chisq.test(c(10, 20, 30), p = c(1, 1, 1) / 3))
cat("w", f(sqrt(g$statistic / 60)), "\n")
t <- matrix(c(10, 20, 30, 20, 20, 20), 2, byrow = TRUE)
x <- chisq.test(t, correct = FALSE)
cat("v", f(sqrt(x$statistic / (sum(t) * (min(dim(t)) - 1)))), "\n")
