#!/usr/bin/Rscript
# Independent reference values for the defaults of count_command_test.cc
# (the marks, the duplicates, the overlap, the effect sizes and the ratio
# intervals), from R's own chisq.test, binom.test, prop.test and fisher.test
# (Debian r-base-core), on the counts of that test's datafiles as written
# there. Run it and compare its output with the literals of the tests.
# Cohen's w against a control and the Katz interval have no function in base
# R: they are written out from their definitions.
options(digits = 17, warn = -1)
f <- function(x) if (is.null(x) || is.na(x)) "NA" else sprintf("%.17g", x)

# SkewedSun: 120 Suns, Aries 30 (E = 10). Uniform, m = 12 signs: the exact
# test of Aries, its Bonferroni p and the ratio's interval (the Wilson bounds
# over 1/12); by element, Fire holds 30 + 9 + 9 = 48 (E = 30), m = 4.
sun <- c(30, 3, 10, 8, 9, 9, 9, 9, 9, 8, 8, 8)
p <- binom.test(30, 120, 1 / 12)$p.value
ci <- prop.test(30, 120, correct = FALSE)$conf.int
cat("skewed, Aries: p_exact", f(p), "times 12", f(12 * p), "ratio interval", f(12 * ci[1]),
    f(12 * ci[2]), "\n")
t <- chisq.test(sun)
cat("skewed, Sun: chi2", f(t$statistic), "p", f(t$p.value), "\n")
p <- binom.test(48, 120, 1 / 4)$p.value
cat("skewed, Fire: p_exact", f(p), "times 4", f(4 * p), "\n")

# Pluto of 24 people, 22 in Libra and 2 in Scorpio, against given proportions
# Libra 0.98, Scorpio 0.02 (the other signs 0): the asymptotic p below 0.05,
# its expected count in Scorpio 0.48. The exact p of the chi-square statistic
# (a statistic at least the observed one: 2 or more in Scorpio) is the Monte
# Carlo p's limit; with B simulations the Monte Carlo p is (1 + b) / (B + 1)
# with b binomial of B trials at that p, whose central 1 - 1e-6 (quantiles
# from qbinom) the tests take.
pluto <- c(22, 2)
shares <- c(0.98, 0.02)
t <- chisq.test(pluto, p = shares)
exact <- 1 - pbinom(1, 24, 0.02)
cat("pluto: chi2", f(t$statistic), "p", f(t$p.value), "exact", f(exact), "binom.test",
    f(binom.test(2, 24, 0.02)$p.value), "\n")
B <- 20000
lo <- qbinom(0.5e-6, B, exact); hi <- qbinom(1 - 0.5e-6, B, exact)
cat("pluto, B = 20000: p_mc from", f((1 + lo) / (B + 1)), "to", f((1 + hi) / (B + 1)), "\n")
# R's own Monte Carlo p, at several seeds, falls in that range as well.
mc <- sapply(1:20, function(s) {
  set.seed(s)
  chisq.test(pluto, p = shares, simulate.p.value = TRUE, B = B)$p.value
})
cat("pluto, R's Monte Carlo p at 20 seeds: from", f(min(mc)), "to", f(max(mc)), "\n")

# The group g.dat, 60 Suns, and the control c.dat, 48 Suns, of distinct
# people; Taurus holds none of the group, Pisces none of the control.
g <- c(12, 0, 6, 6, 5, 5, 5, 5, 4, 4, 4, 4)
k <- c(4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 8, 0)
homogeneity <- function(g, k) {
  keep <- g + k > 0
  t <- chisq.test(rbind(g[keep], k[keep]), correct = FALSE)
  c(t$statistic, t$p.value, sqrt(t$statistic / (sum(g) + sum(k))))
}
cohen_w <- function(g, k) {
  keep <- k > 0
  pk <- k[keep] / sum(k)
  sqrt(sum((g[keep] / sum(g) - pk)^2 / pk))
}
one <- homogeneity(g, k)
ten <- homogeneity(g, 10 * k)
cat("control once: chi2", f(one[1]), "p", f(one[2]), "V", f(one[3]), "w", f(cohen_w(g, k)), "\n")
cat("control ten times: chi2", f(ten[1]), "p", f(ten[2]), "V", f(ten[3]), "w",
    f(cohen_w(g, 10 * k)), "\n")
# The control with the group's own people in it, kept by --keep-overlap.
both <- homogeneity(g, k + g)
cat("control with the group: chi2", f(both[1]), "p", f(both[2]), "\n")
# Katz's interval of Taurus (O = 0 against 4: low bound 0) and of Pisces (4
# against 0: no ratio, no high bound), from the table with 0.5 added to each
# cell.
katz <- function(o, n, cs, c) {
  a <- o + 0.5; an <- n + 1; b <- cs + 0.5; bn <- c + 1
  exp(log((a / an) / (b / bn)) + c(-1, 1) * qnorm(0.975) * sqrt(1 / a - 1 / an + 1 / b - 1 / bn))
}
cat("Taurus: ratio 0, interval 0 to", f(katz(0, 60, 4, 48)[2]), "\n")
cat("Pisces: no ratio, interval from", f(katz(4, 60, 0, 48)[1]), "\n")
cat("Taurus p_exact", f(fisher.test(matrix(c(0, 60, 4, 44), 2, byrow = TRUE))$p.value), "\n")
