#include "aspects/aspect_counts.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "chart/chart_details.h"
#include "chart/person_test_util.h"
#include "chart/points.h"

namespace skyl::aspects {
namespace {

using chart::Person;
using chart::PersonRecord;
using chart::PlanetEntry;

constexpr int kSun = 0, kMoon = 1, kMars = 4;

// An entry at sign (1 Aries to 12 Pisces), degree and minute.
PlanetEntry At(int sign, int degree, int minute) {
  return {sign, degree, minute, 0};
}

// Sun-Moon, Sun-Mars, Moon-Mars; conjunction 8, square 7.5, opposition 8,
// and 10 degrees with an orb of 5, which overlaps the conjunction from 5 to
// 8 degrees.
AspectPlan SmallPlan() {
  AspectPlan plan;
  const std::string problem = ParseAspectPlan({.Pairs = "Sun-Moon,Sun-Mars,Moon-Mars",
                                               .Aspects = "conj,sq,opp,10",
                                               .Orbs = {"sq=7.5,10=5"}},
                                              plan);
  EXPECT_EQ(problem, "");
  return plan;
}

// Worked by hand: the longitudes in degrees, then each pair's separation.
std::vector<PersonRecord> SmallRecords() {
  return {
      // Sun 0, Moon 97.5, Mars 97 31': Sun-Moon 97.5 (the square's edge),
      // Sun-Mars 97 31' (a minute beyond it), Moon-Mars 0 01'.
      Person("edge", {{kSun, At(1, 0, 0)}, {kMoon, At(4, 7, 30)}, {kMars, At(4, 7, 31)}}),
      // Sun 358, Moon 4: 6 across Aries 0, a conjunction and 10 degrees
      // both; Mars unknown.
      Person("wrap", {{kSun, At(12, 28, 0)}, {kMoon, At(1, 4, 0)}}),
      // Sun 180, Moon 0, Mars 0: 180, 180, 0.
      Person("half", {{kSun, At(7, 0, 0)}, {kMoon, At(1, 0, 0)}, {kMars, At(1, 0, 0)}}),
      // Sun 0, Moon 97 31': no aspect; Mars's sign code 13 is no position.
      Person("beyond", {{kSun, At(1, 0, 0)}, {kMoon, At(4, 7, 31)}, {kMars, {13, 0, 0, 0}}}),
      // Sun 0, Moon 277.5, Mars 90: 82.5 (the square's other edge), 90, and
      // 187.5, whose shorter arc 172.5 is within the opposition's 8.
      Person("low", {{kSun, At(1, 0, 0)}, {kMoon, At(10, 7, 30)}, {kMars, At(4, 0, 0)}}),
  };
}

TEST(AspectCountsTest, HandWorkedRecords) {
  const AspectPlan plan = SmallPlan();
  AspectTally tally = NewTally(plan);
  for (const PersonRecord& person : SmallRecords()) AddRecord(tally, plan, person);
  EXPECT_EQ(tally.Records, 5u);
  EXPECT_EQ(tally.FullyKnown, 3u);
  const std::uint64_t n[] = {5, 3, 3};
  // Per pair: conjunction, square, opposition, 10, and none.
  const std::uint64_t observed[3][5] = {{1, 2, 1, 1, 1}, {0, 1, 1, 0, 1}, {2, 0, 1, 0, 0}};
  for (std::size_t pair = 0; pair < 3; ++pair) {
    EXPECT_EQ(PairN(tally, pair), n[pair]) << pair;
    for (std::size_t slot = 0; slot < 5; ++slot) {
      EXPECT_EQ(tally.Observed[pair * 5 + slot], observed[pair][slot]) << pair << " " << slot;
      if (slot < 4) {
        EXPECT_EQ(PairObserved(tally, plan, pair, slot), observed[pair][slot]);
      }
    }
  }
}

TEST(AspectCountsTest, ARecordWithoutEveryPointCountsOnlyThePairsItHas) {
  AspectPlan plan;
  ASSERT_EQ(ParseAspectPlan({.Pairs = "Sun-Moon,Moon-Mars", .Aspects = "conj"}, plan), "");
  AspectTally tally = NewTally(plan);
  // No Moon: neither pair. No Mars: Sun-Moon alone.
  AddRecord(tally, plan, Person("a", {{kSun, At(1, 0, 0)}, {kMars, At(1, 0, 0)}}));
  AddRecord(tally, plan, Person("b", {{kSun, At(1, 0, 0)}, {kMoon, At(1, 0, 0)}}));
  // Sign codes 0 and -1 are no position either.
  AddRecord(tally, plan,
            Person("c", {{kSun, {0, 0, 0, 0}}, {kMoon, At(2, 0, 0)}, {kMars, {-1, 0, 0, 0}}}));
  EXPECT_EQ(tally.FullyKnown, 0u);
  EXPECT_EQ(PairN(tally, 0), 1u);
  EXPECT_EQ(PairN(tally, 1), 0u);
  EXPECT_EQ(PairObserved(tally, plan, 0, 0), 1u);
  EXPECT_EQ(PairObserved(tally, plan, 1, 0), 0u);
}

// Whether every sum of two tallies is the same, their PlanetsKnown folded
// in.
void ExpectSameTally(AspectTally a, AspectTally b, const AspectPlan& plan) {
  FoldPlanetsKnown(a, plan);
  FoldPlanetsKnown(b, plan);
  EXPECT_EQ(a.Records, b.Records);
  for (std::size_t pair = 0; pair < plan.Pairs.size(); ++pair) {
    ASSERT_EQ(PairN(a, pair), PairN(b, pair)) << pair;
    for (std::size_t aspect = 0; aspect < plan.Aspects.size(); ++aspect) {
      ASSERT_EQ(PairObserved(a, plan, pair, aspect), PairObserved(b, plan, pair, aspect))
          << pair << " " << aspect;
    }
  }
}

// An entry of every kind: known, unknown and damaged sign codes, and
// degrees and minutes beyond their ranges as a damaged datafile holds them.
template <class Draw>
PlanetEntry RandomEntry(Draw& draw, bool known) {
  const int kind = known ? 0 : draw(0, 9);
  if (kind == 0 || kind > 3) return At(draw(1, 12), draw(0, 29), draw(0, 59));
  if (kind == 1) return {};
  if (kind == 2) return {draw(13, 99), draw(0, 29), draw(0, 59), 0};
  return At(draw(1, 12), draw(-9, 99), draw(-9, 99));
}

// Records of every kind, a third of them without details, and details that
// know the Node, the Ascendant and the Midheaven or some of them.
struct Records {
  std::vector<PersonRecord> People;
  std::vector<chart::ChartDetails> Details;
  std::vector<bool> HasDetails;
  const chart::ChartDetails* DetailsOf(std::size_t r) const {
    return HasDetails[r] ? &Details[r] : nullptr;
  }
};

Records RandomRecords(int count, unsigned seed) {
  std::mt19937 random(seed);
  const auto draw = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  Records records;
  for (int r = 0; r < count; ++r) {
    PersonRecord person{};
    const bool all_known = draw(0, 2) != 0;
    for (PlanetEntry& entry : person.Planets) entry = RandomEntry(draw, all_known);
    chart::ChartDetails details{};
    for (PlanetEntry& entry : details.Angles) entry = RandomEntry(draw, all_known);
    records.People.push_back(person);
    records.Details.push_back(details);
    records.HasDetails.push_back(draw(0, 2) != 0);
  }
  return records;
}

// The plan's pairs and aspects once again, one test at a time: no table, no
// shortcut for records with every point known.
AspectTally Model(const AspectPlan& plan, const Records& records) {
  AspectTally tally = NewTally(plan);
  const std::size_t stride = plan.Aspects.size() + 1;
  for (std::size_t r = 0; r < records.People.size(); ++r) {
    ++tally.Records;
    for (std::size_t i = 0; i < plan.Pairs.size(); ++i) {
      const PlanetEntry& a =
          chart::PointEntry(records.People[r], records.DetailsOf(r), plan.Pairs[i].A);
      const PlanetEntry& b =
          chart::PointEntry(records.People[r], records.DetailsOf(r), plan.Pairs[i].B);
      if (!chart::HasPosition(a) || !chart::HasPosition(b)) continue;
      ++tally.Known[i];
      const int separation = Separation(Longitude(a), Longitude(b));
      bool any = false;
      for (std::size_t k = 0; k < plan.Aspects.size(); ++k) {
        if (!Holds(separation, plan.Aspects[k].Angle, plan.Aspects[k].Orb)) continue;
        ++tally.Observed[i * stride + k];
        any = true;
      }
      if (!any) ++tally.Observed[i * stride + plan.Aspects.size()];
    }
  }
  return tally;
}

AspectPlan WidePlan() {
  AspectPlan plan;
  // The default pairs; overlapping orbs, and an orb of a billionth.
  EXPECT_EQ(ParseAspectPlan({.Aspects = "conj,sext,sq,tri,opp,45,72.5,150,0.5",
                             .Orbs = {"45=20,72.5=0.000000001,0.5=0.5"}},
                            plan),
            "");
  return plan;
}

TEST(AspectCountsTest, CountsAgreeWithAModelOfOneTestAtATime) {
  const AspectPlan plan = WidePlan();
  const Records records = RandomRecords(3000, 21);
  AspectTally tally = NewTally(plan);
  for (std::size_t r = 0; r < records.People.size(); ++r) {
    AddRecord(tally, plan, records.People[r], records.DetailsOf(r));
  }
  // Each road of a record was taken: every point known, the planets known
  // without details, and neither.
  EXPECT_GT(tally.FullyKnown, 0u);
  EXPECT_GT(tally.PlanetsKnown, 0u);
  EXPECT_LT(tally.FullyKnown + tally.PlanetsKnown, tally.Records);
  EXPECT_EQ(tally.KnownPoints, chart::kAllPoints);
  const AspectTally model = Model(plan, records);
  ExpectSameTally(tally, model, plan);
  // The slot of no aspect too, once the planets' pairs are folded in.
  FoldPlanetsKnown(tally, plan);
  EXPECT_EQ(tally.PlanetsKnown, 0u);
  for (std::size_t pair = 0; pair < plan.Pairs.size(); ++pair) {
    const std::size_t none = pair * (plan.Aspects.size() + 1) + plan.Aspects.size();
    ASSERT_EQ(tally.Observed[none], model.Observed[none]) << pair;
  }
}

TEST(AspectCountsTest, AllPairsKeepThoseOfThePointsThatARecordKnows) {
  AspectPlan plan = WidePlan();
  // The Ascendant known in the control alone, the Midheaven nowhere.
  const PersonRecord person = Person("a", {{kSun, At(1, 0, 0)}, {kMoon, At(1, 3, 0)}});
  chart::ChartDetails node{};
  node.Angles[0] = At(1, 5, 0);
  chart::ChartDetails ascendant{};
  ascendant.Angles[1] = At(7, 0, 0);
  AspectTally group = NewTally(plan);
  AddRecord(group, plan, person, &node);
  AddRecord(group, plan, person, nullptr);
  AspectTally control = NewTally(plan);
  AddRecord(control, plan, person, &ascendant);
  KeepKnownPairs(plan, group, &control);
  // The planets' 171 and the 19 pairs each of the Node and the Ascendant
  // with a planet, and the two together.
  ASSERT_EQ(plan.Pairs.size(), 171u + 19 + 19 + 1);
  EXPECT_EQ(PairName(plan.Pairs[18]), "Sun-Node");
  EXPECT_EQ(PairName(plan.Pairs[19]), "Sun-Ascendant");
  EXPECT_EQ(PairName(plan.Pairs.back()), "Node-Ascendant");
  ASSERT_EQ(group.Known.size(), plan.Pairs.size());
  ASSERT_EQ(group.Observed.size(), plan.Pairs.size() * (plan.Aspects.size() + 1));
  // Sun-Moon 3 degrees apart in both records, Sun-Node 5 in one.
  EXPECT_EQ(PairN(group, 0), 2u);
  EXPECT_EQ(PairObserved(group, plan, 0, 0), 2u);
  EXPECT_EQ(PairN(group, 18), 1u);
  EXPECT_EQ(PairObserved(group, plan, 18, 0), 1u);
  EXPECT_EQ(PairN(control, 19), 1u);
  EXPECT_EQ(PairObserved(control, plan, 19, 4), 1u);  // the opposition
  // Pairs given by name stay, known or not.
  AspectPlan named;
  ASSERT_EQ(ParseAspectPlan({.Pairs = "Sun-Midheaven"}, named), "");
  AspectTally none = NewTally(named);
  KeepKnownPairs(named, none, nullptr);
  EXPECT_EQ(named.Pairs.size(), 1u);
}

TEST(AspectCountsTest, MergedPartsEqualOnePass) {
  const AspectPlan plan = WidePlan();
  const Records records = RandomRecords(1000, 7);
  AspectTally whole = NewTally(plan);
  for (std::size_t r = 0; r < records.People.size(); ++r) {
    AddRecord(whole, plan, records.People[r], records.DetailsOf(r));
  }
  // Three parts of uneven sizes, one of them empty, merged out of order.
  AspectTally parts[4] = {NewTally(plan), NewTally(plan), NewTally(plan), NewTally(plan)};
  for (std::size_t r = 0; r < records.People.size(); ++r) {
    AddRecord(parts[r < 100 ? 0 : r < 700 ? 2 : 3], plan, records.People[r], records.DetailsOf(r));
  }
  AspectTally merged = NewTally(plan);
  for (const int part : {3, 1, 0, 2}) Merge(merged, parts[part]);
  ExpectSameTally(merged, whole, plan);
  EXPECT_EQ(merged.FullyKnown, whole.FullyKnown);
  EXPECT_EQ(merged.PlanetsKnown, whole.PlanetsKnown);
  EXPECT_EQ(merged.KnownPoints, whole.KnownPoints);
  EXPECT_EQ(merged.Known, whole.Known);
  EXPECT_EQ(merged.Observed, whole.Observed);
  EXPECT_EQ(merged.PlanetObserved, whole.PlanetObserved);
}

}  // namespace
}  // namespace skyl::aspects
