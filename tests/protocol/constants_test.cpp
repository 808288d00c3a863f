#include <gtest/gtest.h>

#include "records/core/game_message.h"
#include "records/room/envelopes.h"
#include "wire/error_map.h"
#include "wire/macros.h"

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

// The builders take a request's command id from the body case they fill, the
// party client compares received command ids with the table's words: both
// must name the same number.
TEST(CMacros, CommandIdWordsAgreeWithTheBodyCases) {
    const CMacros& words = CMacros::GetInstance();
    struct Case {
        int word;
        int64_t selector;
    };
    const Case cases[] = {
        {134, CaseSelector<&GameMessageBody::case2>::value},
        {136, CaseSelector<&GameMessageBody::case29>::value},
        {137, CaseSelector<&GameMessageBody::case27>::value},
        {138, CaseSelector<&GameMessageBody::case24>::value},
        {145, CaseSelector<&GameMessageBody::case48>::value},
        {146, CaseSelector<&GameMessageBody::case12>::value},
        {149, CaseSelector<&GameMessageBody::case13>::value},
        {150, CaseSelector<&GameMessageBody::case20>::value},
        {151, CaseSelector<&GameMessageBody::case23>::value},
        {152, CaseSelector<&GameMessageBody::case11>::value},
        {154, CaseSelector<&GameMessageBody::case21>::value},
        {157, CaseSelector<&GameMessageBody::case8>::value},
        {162, CaseSelector<&GameMessageBody::case1>::value},
        {163, CaseSelector<&GameMessageBody::case39>::value},
        {164, CaseSelector<&GameMessageBody::case5>::value},
        {166, CaseSelector<&GameMessageBody::case25>::value},
        {167, CaseSelector<&GameMessageBody::case22>::value},
        {173, CaseSelector<&GameMessageBody::case34>::value},
        {175, CaseSelector<&GameMessageBody::case14>::value},
        {929, CaseSelector<&RoomLoginBody::case1>::value},
        {CMacros::kPartyNewsCommand, CaseSelector<&RoomMessageBody::case5>::value},
        {CMacros::kErrorAnswerCommand, CaseSelector<&RoomMessageBody::case4>::value},
        {1101, CaseSelector<&RoomMessageBody::case10>::value},
        {CMacros::kServerFullCommand, CaseSelector<&RoomMessageBody::case1>::value},
        {CMacros::kRoomActionCommand, CaseSelector<&RoomMessageBody::case3>::value},
        {CMacros::kFriendCommand, CaseSelector<&RoomMessageBody::case11>::value},
        {CMacros::kJoinCommand, CaseSelector<&RoomMessageBody::case2>::value},
    };
    for (const Case& c : cases) EXPECT_EQ(words.Word(c.word), c.selector) << "word " << c.word;
}
