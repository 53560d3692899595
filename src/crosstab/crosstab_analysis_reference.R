#!/usr/bin/Rscript
# Independent reference values for crosstab_analysis_test.cc, from R's own
# chisq.test, prop.test, fisher.test and p.adjust (Debian r-base-core). Run it
# and paste its output into the test. The Katz interval and Cramer's V have no
# function in base R: they are written out here from their definitions.
# The small expected counts are deliberate: R warns of them, and is right.
options(digits = 17, warn = -1)
f <- function(x) if (is.na(x)) "kNone" else sprintf("%.17g", x)

cat("// independence: Sun by modality x Moon by element; Water empty\n")
group <- matrix(c(12, 5, 9, 0,
                  3, 14, 6, 0,
                  7, 8, 20, 0), 3, byrow = TRUE)
n <- sum(group)
held <- group[rowSums(group) > 0, colSums(group) > 0]
test <- chisq.test(held, correct = FALSE)
cat(sprintf("chi2 %s df %d p %s v %s\n", f(test$statistic), test$parameter,
            f(test$p.value), f(sqrt(test$statistic / (n * (min(dim(held)) - 1))))))
cat("// row, col, expected, z, p, p_bonferroni, percent_low, percent_high\n")
m <- length(held)
for (r in 1:3) for (c in 1:3) {
  z <- test$stdres[r, c]
  p <- 2 * pnorm(-abs(z))
  ci <- prop.test(group[r, c], n, correct = FALSE)$conf.int
  cat(sprintf("{%d, %d, %s, %s, %s, %s, %s, %s},\n", r - 1, c - 1, f(test$expected[r, c]),
              f(z), f(p), f(min(1, p * m)), f(100 * ci[1]), f(100 * ci[2])))
}

cat("// 2 x 2 independence, where chisq.test would correct for continuity\n")
small <- matrix(c(9, 3, 2, 8), 2, byrow = TRUE)
test <- chisq.test(small, correct = FALSE)
cat(sprintf("chi2 %s p %s v %s z11 %s\n", f(test$statistic), f(test$p.value),
            f(sqrt(test$statistic / sum(small))), f(test$stdres[1, 1])))

cat("// against a control: Sun by element x Moon by polarity\n")
group <- matrix(c(10, 4, 2, 0, 6, 7, 0, 0), 4, byrow = TRUE)
control <- matrix(c(30, 28, 25, 0, 20, 22, 27, 0), 4, byrow = TRUE)
n <- sum(group)
k <- sum(control)
o <- as.vector(t(group))
ks <- as.vector(t(control))
held <- o + ks > 0
test <- chisq.test(rbind(o[held], ks[held]), correct = FALSE)
cat(sprintf("chi2 %s df %d p %s v %s\n", f(test$statistic), test$parameter, f(test$p.value),
            f(sqrt(test$statistic / (n + k)))))
z_level <- qnorm(0.975)
tested <- which(o + ks > 0 & o + ks < n + k)
exact <- rep(NA, 8)
pz <- rep(NA, 8)
zs <- rep(NA, 8)
for (i in tested) {
  pt <- prop.test(c(o[i], ks[i]), c(n, k), correct = FALSE)
  zs[i] <- sign(o[i] / n - ks[i] / k) * sqrt(pt$statistic)
  pz[i] <- pt$p.value
  exact[i] <- fisher.test(matrix(c(o[i], n - o[i], ks[i], k - ks[i]), 2, byrow = TRUE))$p.value
}
bh <- p.adjust(exact, "BH")
m <- length(tested)
cat("// cell, expected, ratio_low, ratio_high, z, p, p_exact, p_bonf, p_exact_bonf, p_bh\n")
# The interval holds the ratio: its low bound is 0 at O = 0, and at K_ij = 0
# (no ratio) it has no high bound.
for (i in 1:8) {
  a <- o[i]; an <- n; b <- ks[i]; bn <- k
  if (a == 0 || b == 0) {
    a <- a + 0.5; an <- an + 1; b <- b + 0.5; bn <- bn + 1
  }
  lr <- log((a / an) / (b / bn))
  se <- sqrt(1 / a - 1 / an + 1 / b - 1 / bn)
  lo <- if (o[i] == 0) 0 else exp(lr - z_level * se)
  hi <- if (ks[i] == 0) NA else exp(lr + z_level * se)
  cat(sprintf("{%d, %s, %s, %s, %s, %s, %s, %s, %s, %s},\n", i - 1, f(n * ks[i] / k), f(lo),
              f(hi), f(zs[i]), f(pz[i]), f(exact[i]), f(min(1, pz[i] * m)),
              f(min(1, exact[i] * m)), f(bh[i])))
}
cat("// Wilson at 0.9 of 10 in 29, Katz at 0.9 of 10 in 29 against 30 in 152\n")
ci <- prop.test(10, 29, conf.level = 0.9, correct = FALSE)$conf.int
z90 <- qnorm(0.95)
se <- sqrt(1 / 10 - 1 / 29 + 1 / 30 - 1 / 152)
lr <- log((10 / 29) / (30 / 152))
cat(f(100 * ci[1]), f(100 * ci[2]), f(exp(lr - z90 * se)), f(exp(lr + z90 * se)), "\n")
cat("// Wilson at 0.95 of 0 in 29\n")
ci <- prop.test(0, 29, correct = FALSE)$conf.int
cat(f(100 * ci[1]), f(100 * ci[2]), "\n")
cat("// Wilson at 0.95 of 10 in 29\n")
ci <- prop.test(10, 29, correct = FALSE)$conf.int
cat(f(100 * ci[1]), f(100 * ci[2]), "\n")
cat("// Wilson at 0.95 of 9 in 22\n")
ci <- prop.test(9, 22, correct = FALSE)$conf.int
cat(f(100 * ci[1]), f(100 * ci[2]), "\n")
