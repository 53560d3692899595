#!/usr/bin/Rscript
# Independent reference values for simulation_test.cc: Monte Carlo p values
# from R's own chisq.test(simulate.p.value = TRUE) with a million draws
# (Debian r-base-core), for tables too large to enumerate. Run it and paste
# its output into the test. Levels that hold no one are dropped first, as
# the homogeneity test drops them.
options(digits = 17)
set.seed(19)
B <- 1e6
f <- function(x) sprintf("%.17g", x)
v <- function(x) paste(x, collapse = ", ")
cat("// goodness of fit: observed, probabilities, p\n")
for (t in list(list(c(14, 9, 12, 6, 11, 8, 15, 10, 7, 13, 5, 10), rep(1 / 12, 12)),
               list(c(30, 22, 18, 10, 20), c(0.3, 0.25, 0.2, 0.1, 0.15)),
               list(c(4, 0, 1, 3, 0, 2, 0, 1, 0, 0, 3, 0), rep(1 / 12, 12)))) {
  p <- chisq.test(t[[1]], p = t[[2]], simulate.p.value = TRUE, B = B)$p.value
  cat(sprintf("{{%s}, {%s}, %s},\n", v(t[[1]]), v(sapply(t[[2]], f)), f(p)))
}
cat("// homogeneity: group, control, p\n")
for (t in list(list(c(14, 9, 12, 6, 11, 8, 15, 10, 7, 13, 5, 10),
                    c(10, 12, 9, 11, 8, 13, 7, 12, 10, 9, 14, 5)),
               list(c(3, 0, 1, 0, 2, 0, 0, 1, 0, 0, 0, 1),
                    c(1, 2, 0, 0, 1, 3, 0, 0, 2, 1, 0, 0)),
               list(c(40, 25, 35), c(20, 30, 10)))) {
  m <- rbind(t[[1]], t[[2]])
  m <- m[, colSums(m) > 0]
  p <- chisq.test(m, simulate.p.value = TRUE, B = B)$p.value
  cat(sprintf("{{%s}, {%s}, %s},\n", v(t[[1]]), v(t[[2]]), f(p)))
}
