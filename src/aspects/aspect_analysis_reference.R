#!/usr/bin/Rscript
# Independent reference values for aspect_analysis_test.cc, from R's own
# prop.test, fisher.test and p.adjust (Debian r-base-core). Run it and paste
# its output into the test. The z of two proportions is the signed root of
# prop.test's uncorrected chi-square; the Katz interval has no function in
# base R and is written out from its definition.
options(digits = 17)
f <- function(x) if (is.na(x)) "kNone" else sprintf("%.17g", x)

# One row per cell: observed, n, control observed, control n.
cells <- rbind(
  c(12, 100, 30, 400), c(0, 100, 7, 400), c(5, 100, 0, 400),
  c(0, 0, 10, 50), c(0, 0, 5, 50), c(0, 0, 0, 50),
  c(6, 60, 0, 0), c(60, 60, 0, 0), c(0, 60, 0, 0),
  c(400, 1000, 600, 2000), c(100, 1000, 180, 2000), c(0, 1000, 0, 2000))
level <- 0.95
zq <- qnorm(1 - (1 - level) / 2)
k <- nrow(cells)
res <- matrix(NA_real_, k, 11)
for (i in 1:k) {
  o <- cells[i, 1]; n <- cells[i, 2]; cs <- cells[i, 3]; cc <- cells[i, 4]
  if (n == 0) next
  ci <- prop.test(o, n, conf.level = level, correct = FALSE)$conf.int
  res[i, 1:3] <- c(100 * o / n, 100 * ci[1], 100 * ci[2])
  if (cc == 0) next
  e <- n * cs / cc
  res[i, 4] <- e
  if (e > 0) res[i, 5] <- o / e
  # The interval holds the ratio: its low bound is 0 at o = 0, and at cs = 0
  # (no ratio) it has no high bound.
  a <- o; b <- n; s <- cs; t <- cc
  if (a == 0 || s == 0) { a <- a + 0.5; b <- b + 1; s <- s + 0.5; t <- t + 1 }
  lr <- log((a / b) / (s / t)); se <- sqrt(1 / a - 1 / b + 1 / s - 1 / t)
  res[i, 6:7] <- c(if (o == 0) 0 else exp(lr - zq * se), if (cs == 0) NA else exp(lr + zq * se))
  pooled <- (o + cs) / (n + cc)
  if (pooled > 0 && pooled < 1) {
    test <- suppressWarnings(prop.test(c(o, cs), c(n, cc), correct = FALSE))
    res[i, 8] <- sign(o / n - cs / cc) * sqrt(unname(test$statistic))
    res[i, 9] <- test$p.value
    res[i, 10] <- fisher.test(matrix(c(o, n - o, cs, cc - cs), 2, byrow = TRUE))$p.value
  }
}
m <- sum(!is.na(res[, 8]))
bh <- rep(NA_real_, k)
tested <- !is.na(res[, 10])
bh[tested] <- p.adjust(res[tested, 10], "BH")
cat("// m =", m, "\n")
cat("// percent, low, high, expected, ratio, low, high, z, p, p_exact, p_bonferroni,\n")
cat("// p_exact_bonferroni, p_bh\n")
for (i in 1:k) {
  v <- c(res[i, 1:10], min(1, res[i, 9] * m), min(1, res[i, 10] * m), bh[i])
  cat("{", paste(sapply(v, f), collapse = ", "), "},\n", sep = "")
}
cat("// without a control, at 0.9: percent, low, high\n")
for (i in c(1, 2, 8, 10)) {
  o <- cells[i, 1]; n <- cells[i, 2]
  ci <- prop.test(o, n, conf.level = 0.9, correct = FALSE)$conf.int
  cat("{", paste(sapply(c(100 * o / n, 100 * ci[1], 100 * ci[2]), f), collapse = ", "), "},\n",
      sep = "")
}
