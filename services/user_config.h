#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// The account the login dialog offers first.
struct DefaultAccount {
    std::string id;
    std::string pwd;  // password digest, 32 hex characters
};

// One account's options, named as the attributes of its `user` element.
// Texts are UTF-8; config.xml keeps of them what code page 936 can hold.
struct UserConfig {
    std::string id;
    std::string pwd;
    std::int32_t autoMixingWine = 1;
    std::int32_t autoUpStock = 1;
    std::int32_t autoUnlockWine = 1;
    std::int32_t autoUpWineGlass = 1;
    std::int32_t autoCollectStar = 1;
    std::int32_t autoVisitFriend = 0;
    std::int32_t autoCommercialMoney = 1;
    std::int32_t maxUpStock = 4;
    std::int32_t minMixing = 60;
    std::int32_t minHp = 5;
    std::int32_t autoHireFriend = 1;
    std::int32_t autoVampKill = 1;
    std::int32_t autoGetWard = 1;
    std::int32_t autoGetVmpExp = 1;
    std::int32_t autoUpWineLv = 0;
    std::int32_t clickLargeStar = 0;
    std::int32_t clickGuest0 = 1;
    std::int32_t clickGuest1 = 0;
    std::int32_t clickGuest2 = 0;
    std::int32_t clickGuest3 = 0;
    std::int32_t clickGuest4 = 0;
    std::int32_t autoHireNPC = 0;
    std::int32_t lastVisitFrd = 0;
    std::string hadVisitFrd;
    std::int32_t autoCheckVmp = 1;
    std::int32_t autoAddFriend = 1;
    std::int32_t autoAcceptFriend = 1;
    std::int32_t autoBuyWine = 1;
    std::int32_t autoGreat = 1;
    std::int32_t autoAcceptDance = 1;
    std::int32_t autoEnterParty = 1;
    std::int32_t canDrinkWine = 65535;
    std::int32_t autoSrvGuest = 1;
    std::int32_t autoSrvOrder = 1;
    std::int32_t autoSrvMoneyFresh = 1;
    std::int32_t autoDelFriend = 1;
    std::int32_t autoReportVmp = 1;
    std::int32_t valDelFriendComf = 100;
    std::string valReportVmp;
    std::string valCheckVmp;
    std::string listReportVmp;
    std::int32_t autoPlant = 1;
    std::int32_t autoPlant2 = 1;
    std::int32_t autoHarvest = 1;
    std::int32_t autoWater = 1;
    std::int32_t autoBuySeed = 1;
    std::int32_t valBuySeed = 2;
    std::int32_t valDearFrd = 1;
    std::int32_t autoVipBlue = 0;
    std::int32_t autoVipYellow = 0;
    std::int32_t autoVipQQ = 0;
    std::int32_t autoVipQP = 0;
    std::int32_t autoVipGreen = 0;
    std::int32_t autoGetXCGift = 1;

    // Every field but id and pwd back to its default.
    void SetDefaults();
};

// The attributes of a `user` element in file order, with their fields.
struct UserAttribute {
    const char* name;
    std::variant<std::int32_t UserConfig::*, std::string UserConfig::*> field;
};
const std::vector<UserAttribute>& userAttributes();
