#!/usr/bin/Rscript
# Independent reference values for the intervals, exact tests, effect sizes
# and given proportions of statistics_test.cc (and the one record and the
# example charts of count_command_test.cc), from R's own prop.test,
# binom.test, fisher.test, chisq.test and p.adjust (Debian r-base-core). The
# Katz interval has no function in base R: it is written out here from its
# definition. The fixture is statistics_test.cc's, the same formulas as
# statistics_reference.py. Run it and paste its output into the tests.
options(digits = 17)
f <- function(x) if (is.null(x) || is.na(x)) "kNone" else sprintf("%.17g", x)

P <- 19
S <- 12
group <- function(p, s) {
  if (p == 1) return(0)
  if (p == 4) return(if (s == 2) 5 else 0)
  if (p == 5 && s == 9) return(0)
  if (p == 7) return(if (s == 0) 400 else 20 + s)
  (p * 5 + s * s * 3 + 7) %% 17
}
control <- function(p, s) {
  if (p == 3) return(0)
  if (p == 4) return(if (s == 2) 9 else 0)
  if (p == 5 && (s == 4 || s == 9)) return(0)
  (p * 3 + s * 7 + 11) %% 13 + 2 * (s %% 3)
}
O <- t(sapply(0:(P - 1), function(p) sapply(0:(S - 1), function(s) group(p, s))))
C <- t(sapply(0:(P - 1), function(p) sapply(0:(S - 1), function(s) control(p, s))))

# prop.test's warning of small counts does not touch its interval.
wilson <- function(x, n, level) {
  suppressWarnings(prop.test(x, n, conf.level = level, correct = FALSE))$conf.int
}
# The interval holds the ratio of the counts: its low bound is 0 at o = 0,
# and at cs = 0 (no ratio) it has no high bound.
katz <- function(o, n, cs, c, level) {
  o0 <- o; cs0 <- cs
  if (o == 0 || cs == 0) {
    o <- o + 0.5; n <- n + 1; cs <- cs + 0.5; c <- c + 1
  }
  z <- qnorm(1 - (1 - level) / 2)
  se <- sqrt(1 / o - 1 / n + 1 / cs - 1 / c)
  ci <- exp(log((o / n) / (cs / c)) + c(-1, 1) * z * se)
  if (o0 == 0) ci[1] <- 0
  if (cs0 == 0) ci[2] <- NA
  ci
}
binom_p <- function(x, n, p) binom.test(x, n, p)$p.value
fisher_p <- function(a, b, c, d) fisher.test(matrix(c(a, b, c, d), 2, byrow = TRUE))$p.value

# One table of cells: planet, level, then the values, with m and the BH
# adjusted p over every tested cell.
cells_out <- function(label, tested, shares, exact, show, level, with_control) {
  keys <- which(tested, arr.ind = TRUE)
  keys <- keys[order(keys[, 1], keys[, 2]), , drop = FALSE]
  p <- exact[keys]
  m <- length(p)
  bh <- p.adjust(p, method = "BH")
  cat(sprintf("// %s: m = %d\n", label, m))
  cat("// planet, level, percent_low, percent_high, ratio_low, ratio_high, p_exact,\n")
  cat("// p_exact_bonferroni, p_bh\n")
  for (k in seq_len(nrow(show))) {
    i <- show[k, 1]; j <- show[k, 2]
    n <- sum(O[i, ])
    ci <- wilson(O[i, j], n, level)
    if (with_control) {
      r <- if (sum(C[i, ]) > 0) katz(O[i, j], n, C[i, j], sum(C[i, ]), level) else c(NA, NA)
    } else {
      r <- if (!is.na(shares[i, j]) && shares[i, j] > 0) ci / shares[i, j] else c(NA, NA)
    }
    at <- which(keys[, 1] == i & keys[, 2] == j)
    pe <- if (length(at) == 1) p[at] else NA
    pb <- if (length(at) == 1) min(1, m * p[at]) else NA
    ph <- if (length(at) == 1) bh[at] else NA
    cat(sprintf("{%d, %d, %s, %s, %s, %s, %s, %s, %s},\n", i - 1, j - 1, f(100 * ci[1]),
                f(100 * ci[2]), f(r[1]), f(r[2]), f(pe), f(pb), f(ph)))
  }
}

show <- rbind(c(1, 1), c(1, 6), c(3, 12), c(5, 3), c(6, 5), c(6, 10), c(8, 1), c(8, 7),
              c(19, 4))

# Uniform: every planet with N > 0, every sign, at 1/12.
tested <- matrix(rowSums(O) > 0, P, S)
exact <- matrix(NA, P, S)
for (i in 1:P) for (j in 1:S) if (tested[i, j]) exact[i, j] <- binom_p(O[i, j], sum(O[i, ]), 1 / 12)
cells_out("uniform, 0.95", tested, matrix(1 / 12, P, S), exact, show, 0.95, FALSE)
cells_out("uniform, 0.9", tested, matrix(1 / 12, P, S), exact, show[1:2, ], 0.9, FALSE)
cat("// uniform: planet, Cohen's w\n")
for (i in c(1, 3, 5, 8, 19)) {
  w <- sqrt(suppressWarnings(chisq.test(O[i, ]))$statistic / sum(O[i, ]))
  cat(sprintf("{%d, %s},\n", i - 1, f(w)))
}

# Control: the cells where the pooled proportion is neither 0 nor 1, of the
# planets with N > 0 and C_p > 0.
tested <- matrix(FALSE, P, S)
for (i in 1:P) for (j in 1:S) {
  n <- sum(O[i, ]); cn <- sum(C[i, ])
  if (n == 0 || cn == 0) next
  pooled <- (O[i, j] + C[i, j]) / (n + cn)
  if (pooled > 0 && pooled < 1) {
    tested[i, j] <- TRUE
    exact[i, j] <- fisher_p(O[i, j], n - O[i, j], C[i, j], cn - C[i, j])
  }
}
cells_out("control, 0.95", tested, NULL, exact, show, 0.95, TRUE)
cat("// control: planet, Cramer's V\n")
for (i in c(1, 3, 6, 8, 19)) {
  keep <- O[i, ] + C[i, ] > 0
  x2 <- suppressWarnings(chisq.test(rbind(O[i, keep], C[i, keep]), correct = FALSE))$statistic
  cat(sprintf("{%d, %s},\n", i - 1, f(sqrt(x2 / (sum(O[i, ]) + sum(C[i, ]))))))
}
# Cohen's w of the group's shares (of N) against the control's, over the
# signs whose control share is above 0.
cat("// control: planet, Cohen's w\n")
for (i in c(1, 3, 6, 8, 19)) {
  keep <- C[i, ] > 0
  pc <- C[i, keep] / sum(C[i, ])
  cat(sprintf("{%d, %s},\n", i - 1, f(sqrt(sum((O[i, keep] / sum(O[i, ]) - pc)^2 / pc)))))
}

# Given proportions (the text of statistics_test.cc's kGivenText): the Sun
# by days per sign, Mercury with Pisces of weight 0 (and people there), Venus
# with Aries twice the others, Mars with Gemini alone, Jupiter with Capricorn
# of weight 0 (and no one there); no other planet.
weights <- matrix(NA, P, S)
weights[1, ] <- c(30.6, 30.9, 31.5, 31.4, 31.0, 30.5, 29.9, 29.5, 29.4, 29.5, 29.6, 30.2)
weights[3, ] <- c(rep(1, 11), 0)
weights[4, ] <- c(2, rep(1, 11))
weights[5, ] <- c(0, 0, 1, rep(0, 9))
weights[6, ] <- c(rep(3, 9), 0, 3, 3)
shares <- weights / rowSums(weights)
tested <- matrix(FALSE, P, S)
for (i in c(1, 4, 6)) tested[i, ] <- shares[i, ] > 0
for (i in 1:P) for (j in 1:S) if (tested[i, j]) exact[i, j] <- binom_p(O[i, j], sum(O[i, ]), shares[i, j])
cells_out("given, 0.95", tested, shares, exact,
          rbind(c(1, 1), c(1, 3), c(1, 12), c(3, 2), c(3, 12), c(4, 1), c(4, 2), c(5, 3),
                c(6, 1), c(6, 10)), 0.95, FALSE)
cat("// given: planet, chi2, df, p, p_holm, Cohen's w\n")
ps <- c()
for (i in c(1, 4, 6)) {
  keep <- shares[i, ] > 0
  ps <- c(ps, suppressWarnings(chisq.test(O[i, keep], p = shares[i, keep]))$p.value)
}
holm <- p.adjust(ps, method = "holm")
k <- 0
for (i in c(1, 4, 6)) {
  k <- k + 1
  keep <- shares[i, ] > 0
  test <- suppressWarnings(chisq.test(O[i, keep], p = shares[i, keep]))
  cat(sprintf("{%d, %s, %d, %s, %s, %s},\n", i - 1, f(test$statistic), as.integer(test$parameter),
              f(test$p.value), f(holm[k]), f(sqrt(test$statistic / sum(O[i, ])))))
}

# The exact p of the chi-square statistic, every table enumerated, for the
# Monte Carlo tests: uniform by element, the Sun 5, 1, 1, 0 (N = 7); against
# a control by modality, the Sun 4, 0, 1 and the control 1, 3, 2.
stat_gof <- function(x, e) sum((x - e)^2 / e)
compositions <- function(n, k) {
  if (k == 1) return(matrix(n, 1, 1))
  do.call(rbind, lapply(0:n, function(first) cbind(first, compositions(n - first, k - 1))))
}
x <- c(5, 1, 1, 0); n <- sum(x); pr <- rep(1 / 4, 4)
all <- compositions(n, 4)
obs <- stat_gof(x, n * pr)
stats <- apply(all, 1, function(t) stat_gof(t, n * pr))
probs <- apply(all, 1, function(t) dmultinom(t, prob = pr))
cat(sprintf("// exact goodness of fit of 5, 1, 1, 0 at 1/4: chi2 %s, p %s\n", f(obs),
            f(sum(probs[stats >= (1 - 64 * .Machine$double.eps) * obs]))))
g <- c(4, 0, 1); cc <- c(1, 3, 2); pooled <- g + cc
stat_h <- function(t) {
  tab <- rbind(t, pooled - t)
  e <- outer(rowSums(tab), colSums(tab)) / sum(tab)
  sum((tab - e)^2 / e)
}
all <- compositions(sum(g), 3)
all <- all[apply(all, 1, function(t) all(t <= pooled)), , drop = FALSE]
probs <- apply(all, 1, function(t) prod(choose(pooled, t)) / choose(sum(pooled), sum(g)))
stats <- apply(all, 1, stat_h)
obs <- stat_h(g)
cat(sprintf("// exact homogeneity of 4, 0, 1 against 1, 3, 2: chi2 %s, p %s\n", f(obs),
            f(sum(probs[stats >= (1 - 64 * .Machine$double.eps) * obs]))))

# The six example charts (testdata/examples.dat): the three cells that the z
# test starred hold 4 of 6 (Apollon in Libra, Admetos in Taurus, Vulkanus in
# Cancer); m = 228. One record, the Sun in Aries: m = 12.
cat(sprintf("// examples, 4 of 6 at 1/12: p_exact %s, times 228 %s\n", f(binom_p(4, 6, 1 / 12)),
            f(min(1, 228 * binom_p(4, 6, 1 / 12)))))
cat(sprintf("// one record, 1 of 1 at 1/12: p_exact %s, times 12 %s; z's p times 12 %s\n",
            f(binom_p(1, 1, 1 / 12)), f(min(1, 12 * binom_p(1, 1, 1 / 12))),
            f(min(1, 12 * 2 * pnorm(-(1 - 1 / 12) / sqrt(1 / 12 * 11 / 12))))))
# The Sun of the hand-written datafile (groupings_reference.R): Aries 1 holds
# 2 of 9 at 1/36 (m = 36), Fire 5 of 10 at 1/4 (m = 4).
cat(sprintf("// hand-written, Aries 1: p_exact %s, times 36 %s; Fire: p_exact %s, times 4 %s\n",
            f(binom_p(2, 9, 1 / 36)), f(min(1, 36 * binom_p(2, 9, 1 / 36))),
            f(binom_p(5, 10, 1 / 4)), f(min(1, 4 * binom_p(5, 10, 1 / 4)))))
# formats_test.cc's small report: the Sun 3 in Aries and 1 in Taurus, the
# Moon 2 in Leo; the control's Sun 1 in Aries, 1 in Taurus, 2 in Gemini.
# Uniform: m = 24 (the Sun's and the Moon's signs); with the control, m = 3
# (the Sun in Aries, Taurus and Gemini).
small <- c(3, 1, rep(0, 10))
moon <- c(rep(0, 4), 2, rep(0, 7))
uniform_p <- c(sapply(small, function(x) binom_p(x, 4, 1 / 12)),
               sapply(moon, function(x) binom_p(x, 2, 1 / 12)))
bh <- p.adjust(uniform_p, method = "BH")
for (k in c(1, 2, 17)) {
  x <- c(small, moon)[k]; n <- if (k <= 12) 4 else 2
  ci <- wilson(x, n, 0.95)
  cat(sprintf("// small, uniform, cell %d: %s, %s, %s, %s, %s, %s, %s\n", k, f(100 * ci[1]),
              f(100 * ci[2]), f(12 * ci[1]), f(12 * ci[2]), f(uniform_p[k]),
              f(min(1, 24 * uniform_p[k])), f(bh[k])))
}
cat(sprintf("// small, uniform: w of the Sun %s, of the Moon %s\n",
            f(sqrt(suppressWarnings(chisq.test(small))$statistic / 4)),
            f(sqrt(suppressWarnings(chisq.test(moon))$statistic / 2))))
control_p <- c(fisher_p(3, 1, 1, 3), fisher_p(1, 3, 1, 3), fisher_p(0, 4, 2, 2))
bh <- p.adjust(control_p, method = "BH")
for (k in 1:3) {
  x <- small[k]; cs <- c(1, 1, 2)[k]
  ci <- wilson(x, 4, 0.95)
  r <- katz(x, 4, cs, 4, 0.95)
  cat(sprintf("// small, control, cell %d: %s, %s, %s, %s, %s, %s, %s\n", k, f(100 * ci[1]),
              f(100 * ci[2]), f(r[1]), f(r[2]), f(control_p[k]), f(min(1, 3 * control_p[k])),
              f(bh[k])))
}
x2 <- suppressWarnings(chisq.test(rbind(c(3, 1, 0), c(1, 1, 2)), correct = FALSE))$statistic
cat(sprintf("// small, control: V of the Sun %s\n", f(sqrt(x2 / 8))))
# count_command_test.cc's 120 Suns (SkewedSun) against days per sign, the
# weights of the given proportions above; m = 12.
sun <- c(30, 3, 10, 8, 9, 9, 9, 9, 9, 8, 8, 8)
days <- weights[1, ] / sum(weights[1, ])
test <- chisq.test(sun, p = days)
cat(sprintf("// 120 Suns against days: chi2 %s, df %d, p %s, w %s\n", f(test$statistic),
            as.integer(test$parameter), f(test$p.value), f(sqrt(test$statistic / 120))))
exact <- sapply(1:12, function(j) binom_p(sun[j], 120, days[j]))
bh <- p.adjust(exact, method = "BH")
for (j in c(1, 2)) {
  ci <- wilson(sun[j], 120, 0.95)
  ci99 <- wilson(sun[j], 120, 0.99)
  cat(sprintf("// sign %d: %s, %s, %s, %s, %s, %s, %s; at 0.99 %s, %s\n", j, f(100 * ci[1]),
              f(100 * ci[2]), f(ci[1] / days[j]), f(ci[2] / days[j]), f(exact[j]),
              f(min(1, 12 * exact[j])), f(bh[j]), f(100 * ci99[1]), f(100 * ci99[2])))
}
# formats_test.cc's list of significant cells: the Sun in Aries for all 40,
# by sign (m = 12) and by decan (Aries 1, m = 36).
ci <- wilson(40, 40, 0.95)
cat(sprintf("// 40 of 40: p_exact %s, times 12 %s, ratio interval %s, %s; by decan %s, %s\n",
            f(binom_p(40, 40, 1 / 12)), f(12 * binom_p(40, 40, 1 / 12)), f(12 * ci[1]),
            f(12 * ci[2]), f(36 * ci[1]), f(36 * ci[2])))
