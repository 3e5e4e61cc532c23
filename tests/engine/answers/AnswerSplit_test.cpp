/*
 * Table tests for TakeAnswer, which cuts one answer off the front of the collected text at
 * whichever of the part end or the full end comes first. It leaves the unended rest in place. In
 * every case here the second text of a tCutAnswer is the answer followed by the first character of
 * its end, and the flag tells whether the full end closed it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/answers/AnswerSplit.h"

namespace quorix {
namespace {

struct SplitCase {
    const char* name;
    std::string input;
    std::string partEnd;
    std::string end;
    std::vector<tCutAnswer> answers;
    std::string rest;
};

// Cuts until TakeAnswer returns nothing, so `collected` ends holding only the unended rest.
std::vector<tCutAnswer> TakeAll(std::string& collected, const std::string& partEnd, const std::string& end) {
    std::vector<tCutAnswer> out;
    while (auto cut = TakeAnswer(collected, partEnd, end)) out.push_back(*cut);
    return out;
}

TEST(AnswerSplitTest, CutsAnswersAtTheEarliestEnd) {
    const std::vector<SplitCase> cases = {
        {"one answer", "12.34\r", "", "\r", {{"12.34", "12.34\r", true}}, ""},
        {"nothing ended yet", "12.3", "", "\r", {}, "12.3"},
        {"two ends in one read", "1\r2\r3", "", "\r", {{"1", "1\r", true}, {"2", "2\r", true}}, "3"},
        {"parts before the full end",
         "1.23;4.56\r\n",
         ";",
         "\r\n",
         {{"1.23", "1.23;", false}, {"4.56", "4.56\r", true}},
         ""},
        {"a full end before a part end",
         "7\r\n8;",
         ";",
         "\r\n",
         {{"7", "7\r", true}, {"8", "8;", false}},
         ""},
        {"two-character end split over reads", "5.5\r", "", "\r\n", {}, "5.5\r"},
        {"an empty answer between ends", "\r\r", "", "\r", {{"", "\r", true}, {"", "\r", true}}, ""},
        {"part end only", "a;b;", ";", "", {{"a", "a;", false}, {"b", "b;", false}}, ""},
        {"multi-character part end", "a;;b", ";;", "\r", {{"a", "a;", false}}, "b"},
        {"no end characters at all", "abc\r", "", "", {}, "abc\r"},
    };
    // "1\r2\r3" yields "1" and "2" and leaves "3". "5.5\r" against the end "\r\n" cuts nothing and
    // keeps "5.5\r" waiting for the '\n'. With no end characters at all, nothing is ever cut.
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string collected = c.input;
        EXPECT_EQ(TakeAll(collected, c.partEnd, c.end), c.answers);
        EXPECT_EQ(collected, c.rest);
    }
}

// An end at offset kMaxEndOffset is not taken and the text stays untouched. One character earlier,
// at offset kMaxEndOffset - 1, the end is taken and the whole text is consumed.
TEST(AnswerSplitTest, AnEndFarBehindTheStartIsNotTaken) {
    std::string collected(kMaxEndOffset, 'x');
    collected += "\r";
    EXPECT_FALSE(TakeAnswer(collected, ";", "\r").has_value());
    EXPECT_EQ(collected.size(), kMaxEndOffset + 1);

    std::string justInside(kMaxEndOffset - 1, 'y');
    justInside += "\r";
    const auto cut = TakeAnswer(justInside, "", "\r");
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->Text.size(), kMaxEndOffset - 1);
    EXPECT_TRUE(justInside.empty());
}

}  // namespace
}  // namespace quorix
