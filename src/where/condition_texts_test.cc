/*
 * Checks that several texts become one condition, and which text a failure names.
 */
#include "where/condition_texts.h"

#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "chart/person.h"

namespace skyl::where {
namespace {

TEST(ConditionTextsTest, ConditionsAreJoinedAndTheFirstThatFailsIsTold) {
  Condition condition;
  const std::vector<std::string_view> texts = {"Sun in Leo", "not Moon known"};
  ASSERT_EQ(ParseConditionTexts("where", texts, condition), "");
  chart::PersonRecord leo{};
  leo.Planets[0] = {5, 1, 2, 0};
  EXPECT_TRUE(Holds(condition, leo));
  // A Moon with a position breaks "not Moon known", though the Sun is still in Leo.
  leo.Planets[1] = {5, 1, 2, 0};
  EXPECT_FALSE(Holds(condition, leo));
  // An empty list must also clear the earlier condition, which leo no longer meets.
  ASSERT_EQ(ParseConditionTexts("where", {}, condition), "");
  EXPECT_TRUE(Holds(condition, leo));
  // "Marz" is wrong too, but comes after the first failure.
  const std::vector<std::string_view> bad = {"Sun known", "Sun in Ari & Leo", "Marz"};
  EXPECT_EQ(ParseConditionTexts("control-where", bad, condition),
            "--control-where 'Sun in Ari & Leo': column 12: expected 'and', 'or' or the end");
}

}  // namespace
}  // namespace skyl::where
