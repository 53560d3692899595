#!/usr/bin/Rscript
# Independent reference values for aspects_command_test.cc and
# crosstab_command_test.cc, from R's own prop.test, fisher.test, chisq.test
# and p.adjust (Debian r-base-core), on the counts of those tests' datafiles
# as counted by hand. Run it and compare its output with the literals of the
# tests. The z of two proportions is the signed root of prop.test's
# uncorrected chi-square; the Katz interval has no function in base R and is
# written out from its definition.
options(digits = 17)
f <- function(x) if (is.na(x)) "NA" else sprintf("%.17g", x)
# aspects: Sun-Moon of the group (n = 8) and of the control (C_n = 10), per
# aspect: conjunction, sextile, square, trine, opposition.
o <- c(3, 0, 1, 0, 2); n <- 8; cs <- c(1, 0, 2, 0, 1); cn <- 10
zq <- qnorm(0.975)
pz <- c(); pe <- c()
for (i in 1:5) {
  ci <- prop.test(o[i], n, correct = FALSE)$conf.int
  e <- n * cs[i] / cn
  pooled <- (o[i] + cs[i]) / (n + cn)
  z <- NA; p <- NA; px <- NA
  if (pooled > 0 && pooled < 1) {
    t <- suppressWarnings(prop.test(c(o[i], cs[i]), c(n, cn), correct = FALSE))
    z <- sign(o[i] / n - cs[i] / cn) * sqrt(unname(t$statistic)); p <- t$p.value
    px <- fisher.test(matrix(c(o[i], n - o[i], cs[i], cn - cs[i]), 2, byrow = TRUE))$p.value
  }
  a <- o[i]; b <- n; s <- cs[i]; tt <- cn
  kl <- NA; kh <- NA
  if (e > 0) {
    if (a == 0 || s == 0) { a <- a + 0.5; b <- b + 1; s <- s + 0.5; tt <- tt + 1 }
    lr <- log((a / b) / (s / tt)); se <- sqrt(1 / a - 1 / b + 1 / s - 1 / tt)
    kl <- exp(lr - zq * se); kh <- exp(lr + zq * se)
  }
  pz <- c(pz, p); pe <- c(pe, px)
  cat("aspect", i, "percent", f(100 * o[i] / n), "low", f(100 * ci[1]), "high", f(100 * ci[2]),
      "expected", f(e), "ratio_low", f(kl), "ratio_high", f(kh), "z", f(z), "p", f(p),
      "p_exact", f(px), "\n")
}
m <- sum(!is.na(pz))
cat("m", m, "bonferroni", sapply(pmin(1, pz * m), f), "\n")
cat("exact bonferroni", sapply(pmin(1, pe * m), f), "\n")
cat("bh", sapply(p.adjust(pe[!is.na(pe)], "BH"), f), "\n")
ci <- prop.test(3, 8, conf.level = 0.9, correct = FALSE)$conf.int
cat("conj at 0.9", f(100 * ci[1]), f(100 * ci[2]), "\n")

# crosstab: Sun by element x Moon by element.
g <- matrix(c(3, 0, 0, 1,  1, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0), 4, byrow = TRUE)
# independence over the non-empty rows and columns
gi <- g[rowSums(g) > 0, colSums(g) > 0]
t <- suppressWarnings(chisq.test(gi, correct = FALSE))
cat("independence chi2", f(unname(t$statistic)), "df", t$parameter, "p", f(t$p.value),
    "V", f(sqrt(unname(t$statistic) / (sum(gi) * (min(dim(gi)) - 1)))), "\n")
E <- t$expected; R <- rowSums(gi); C <- colSums(gi); N <- sum(gi)
z <- (gi - E) / sqrt(E * (1 - R / N) %o% (1 - C / N))
cat("adjusted residual Fire-Fire", f(z[1, 1]), "p", f(2 * pnorm(-abs(z[1, 1]))), "\n")
cat("expected Fire-Fire", f(E[1, 1]), "\n")
# against the control: cells FF, EF, FW, WA
go <- c(3, 1, 1, 0); ko <- c(2, 2, 1, 3)
t <- suppressWarnings(chisq.test(rbind(go, ko), correct = FALSE))
cat("homogeneity chi2", f(unname(t$statistic)), "df", t$parameter, "p", f(t$p.value),
    "V", f(sqrt(unname(t$statistic) / 13)), "\n")
px <- fisher.test(matrix(c(3, 2, 2, 6), 2, byrow = TRUE))$p.value
cat("Fire-Fire expected", f(5 * 2 / 8), "p_exact", f(px), "\n")
ci <- suppressWarnings(prop.test(3, 5, conf.level = 0.9, correct = FALSE))$conf.int
cat("crosstab Fire-Fire at 0.9", f(100 * ci[1]), f(100 * ci[2]), "\n")

# aspects by default: P2, which is in both groups, is left out of the
# control: Sun-Moon of the control (C_n = 9) holds the same aspects.
cn <- 9
o <- c(3, 0, 1, 0, 2); n <- 8; cs <- c(1, 0, 2, 0, 1)
pe <- c()
for (i in c(1, 3, 5)) {
  pe <- c(pe, fisher.test(matrix(c(o[i], n - o[i], cs[i], cn - cs[i]), 2, byrow = TRUE))$p.value)
}
lr <- log((3 / 8) / (1 / 9)); se <- sqrt(1 / 3 - 1 / 8 + 1 / 1 - 1 / 9)
t <- suppressWarnings(prop.test(c(3, 1), c(8, 9), correct = FALSE))
cat("without P2: conjunction expected", f(8 / 9), "ratio", f(3 / (8 / 9)), "ratio_low",
    f(exp(lr - zq * se)), "ratio_high", f(exp(lr + zq * se)), "z",
    f(sign(3 / 8 - 1 / 9) * sqrt(unname(t$statistic))), "p", f(t$p.value), "p_exact", f(pe[1]),
    "times 3", f(min(1, 3 * pe[1])), "\n")

# crosstab_command_test.cc's 40 people with the Sun, the Moon and Mercury in
# one sign, 20 in Aries and 20 in Taurus: by element, a 2 x 2 table of
# independence whose cells stand far from it.
tab <- matrix(c(20, 0, 0, 20), 2, byrow = TRUE)
t <- suppressWarnings(chisq.test(tab, correct = FALSE))
z <- t$stdres[1, 1]
cat("together: chi2", f(unname(t$statistic)), "p", f(t$p.value), "z", f(z), "p of z",
    f(2 * pnorm(-abs(z))), "times 4", f(4 * 2 * pnorm(-abs(z))), "\n")
