#include <gtest/gtest.h>

#include "protocol/error_map.h"
#include "protocol/macros.h"

TEST(CErrorMap, CodesAndTexts) {
    const CErrorMap& errors = CErrorMap::GetInstance();
    EXPECT_EQ(&errors, &CErrorMap::GetInstance());
    EXPECT_EQ(errors.codeOk, 0);
    EXPECT_EQ(errors.codeNegativeCount, -10);
    EXPECT_EQ(errors.Message(0), "no error");
    EXPECT_EQ(errors.Message(-6), "length of string surpass customed-size");
    EXPECT_EQ(errors.Message(-10), "value of refer is minus");
    EXPECT_EQ(errors.Message(-11), "");
    EXPECT_EQ(errors.Message(1), "");
}

TEST(CMacros, WordsTheProtocolReads) {
    const CMacros& words = CMacros::GetInstance();
    EXPECT_EQ(&words, &CMacros::GetInstance());
    struct Case {
        int word;
        int32_t value;
    };
    for (const Case& c :
         {Case{1519, 202}, Case{1526, 1}, Case{1511, 2}, Case{1524, 1}, Case{274, 2}, Case{134, 2},
          Case{123, 1}, Case{162, 1}, Case{848, 1}, Case{5, 3}, Case{1505, 1}, Case{1107, 2}}) {
        EXPECT_EQ(words.Word(c.word), c.value) << "word " << c.word;
    }
    EXPECT_EQ(words.Word(0), 0);
    EXPECT_EQ(words.Word(1527), 0);
}
