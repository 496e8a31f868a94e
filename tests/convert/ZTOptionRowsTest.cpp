/*
 * Tests for ZTOptionRows, a list of rows that each hold two numbers and a text. first(n) keeps the
 * first n rows, and through(v) keeps rows up to and including the one whose first number is v.
 * pick keeps rows by text in the order asked, replacing gives new numbers to rows with the same
 * text, and + joins two lists.
 */
#include "ZTOptionRows.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
const ZTOptionRows Rows = {{0, 0, "Auto"}, {10, 1, "ten"}, {20, 2, "twenty"}, {30, 3, "thirty"}};

std::vector<std::string> textsOf(const ZTOptionRows &rows)
{
    std::vector<std::string> texts;
    for (const ZTOptionRow &row : rows)
        texts.push_back(row.text);
    return texts;
}
}

TEST(ZTOptionRows, CutsPicksReplacesAndJoins)
{
    using Texts = std::vector<std::string>;
    EXPECT_EQ(textsOf(Rows.first(2)), (Texts{"Auto", "ten"}));
    EXPECT_EQ(textsOf(Rows.first(0)), Texts{});
    EXPECT_EQ(textsOf(Rows.through(20)), (Texts{"Auto", "ten", "twenty"}));
    EXPECT_EQ(textsOf(Rows.through(30)), textsOf(Rows));
    EXPECT_EQ(textsOf(Rows.pick({"thirty", "Auto"})), (Texts{"thirty", "Auto"}));
    EXPECT_EQ(textsOf(Rows.first(1) + Rows.pick({"twenty"})), (Texts{"Auto", "twenty"}));

    // A text with no matching row is ignored, so the count stays 4 and only the twenty row
    // changes.
    ZTOptionRows replaced = Rows.replacing({{99, 98, "twenty"}, {7, 7, "not there"}});
    ASSERT_EQ(replaced.count(), 4);
    EXPECT_EQ(replaced.at(2).first, 99);
    EXPECT_EQ(replaced.at(2).second, 98);
    EXPECT_EQ(replaced.at(1).first, 10);
}

TEST(ZTOptionRows, AskingForAMissingRowThrows)
{
    // Any request that names a row not in the list throws out_of_range: 5 of 4 rows, a negative
    // count, 25 matching no first number, or an unknown text among known ones.
    EXPECT_THROW(Rows.first(5), std::out_of_range);
    EXPECT_THROW(Rows.first(-1), std::out_of_range);
    EXPECT_THROW(Rows.through(25), std::out_of_range);
    EXPECT_THROW(Rows.pick({"ten", "eleven"}), std::out_of_range);
}
