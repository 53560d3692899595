#!/usr/bin/Rscript
# Independent reference values for the groupings tests (statistics_test.cc
# and count_command_test.cc), from R's own chisq.test and pnorm (Debian
# r-base-core). The fixture is the hand-written datafile of those tests:
# Sun of ten people, by element Fire 5, Earth 2, Air 1, Water 2; by modality
# Cardinal 5, Fixed 2, Mutable 3; by polarity Positive 6, Negative 4; by
# decan (nine known) Aries 1: 2, Aries 2, Gemini 2, Cancer 1, Leo 3,
# Sagittarius 2, Capricorn 3, Pisces 3: 1 each. The control's Sun by element:
# Fire 1, Earth 2, Air 1, Water 0; by decan Aries 1, Taurus 1, Gemini 1,
# Virgo 1: 1 each. Run it and paste its output into the tests.
options(digits = 17)
f <- function(x) sprintf("%.17g", x)
# The approximation's warnings (expected counts below 5) are the point of
# some cases.
show <- function(label, test) {
  test <- suppressWarnings(test)
  cat(sprintf("// %s: chi2 %s, df %d, p %s\n", label, f(test$statistic),
              as.integer(test$parameter), f(test$p.value)))
}
sun_element <- c(5, 2, 1, 2)
show("Sun by element, uniform", chisq.test(sun_element, p = rep(1 / 4, 4)))
show("Sun by modality, uniform", chisq.test(c(5, 2, 3), p = rep(1 / 3, 3)))
show("Sun by polarity, uniform", chisq.test(c(6, 4), p = rep(1 / 2, 2)))
decans <- rep(0, 36)
decans[c(1, 2, 8, 10, 15, 26, 30, 36)] <- c(2, 1, 1, 1, 1, 1, 1, 1)
show("Sun by decan, uniform", chisq.test(decans, p = rep(1 / 36, 36)))
control_element <- c(1, 2, 1, 0)
show("Sun by element, against the control",
     chisq.test(rbind(sun_element, control_element), correct = FALSE))
# The 2 x k table over the decans that hold a position in either group.
control_decans <- rep(0, 36)
control_decans[c(1, 4, 7, 16)] <- 1
held <- decans + control_decans > 0
show("Sun by decan, against the control",
     chisq.test(rbind(decans[held], control_decans[held]), correct = FALSE))
# z of Sun in Fire against N/4, and its two-sided p.
z <- (5 - 10 / 4) / sqrt(10 * 1 / 4 * 3 / 4)
cat(sprintf("// Sun in Fire, uniform: z %s, p %s\n", f(z), f(2 * pnorm(-abs(z)))))
# z of Sun in Aries 1 against N/36 (N = 9), and its two-sided p.
z <- (2 - 9 / 36) / sqrt(9 * 1 / 36 * 35 / 36)
cat(sprintf("// Sun in Aries 1, uniform: z %s, p %s\n", f(z), f(2 * pnorm(-abs(z)))))
# z of Sun in Fire against the control: two proportions, pooled.
pooled <- (5 + 1) / (10 + 4)
z <- (5 / 10 - 1 / 4) / sqrt(pooled * (1 - pooled) * (1 / 10 + 1 / 4))
cat(sprintf("// Sun in Fire, against the control: z %s, p %s\n", f(z), f(2 * pnorm(-abs(z)))))
