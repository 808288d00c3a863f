/*
 * Gives UserConfig its reset and the table that ties each attribute name of a `user` element to
 * the member it fills, so code that reads or writes an account can walk one list instead of naming
 * every field. SetDefaults restores every option while keeping the account's identity.
 * userAttributes builds its table once, on first call, and returns the same vector every time
 * after that.
 */
#include "services/user_config.h"

// A fresh UserConfig carries every default member initialiser. id and pwd are moved into it, and
// then the whole object is move-assigned over this one, which also overwrites the moved-from id
// and pwd. A new field with an initialiser is reset here without further code.
void UserConfig::SetDefaults() {
    UserConfig defaults;
    defaults.id = std::move(id);
    defaults.pwd = std::move(pwd);
    *this = std::move(defaults);
}

// The vector is a function-local static, so it is built once, with thread-safe initialisation
// under the language rules, and the returned reference lives as long as the program. Each entry
// pairs a name with a member pointer, and the variant alternative picks integer or text handling:
// "minMixing" holds &UserConfig::minMixing, an int32_t member. A field left out of this list is
// invisible to any code that iterates it.
const std::vector<UserAttribute>& userAttributes() {
    static const std::vector<UserAttribute> attributes{
        {"id", &UserConfig::id},
        {"pwd", &UserConfig::pwd},
        {"autoMixingWine", &UserConfig::autoMixingWine},
        {"autoUpStock", &UserConfig::autoUpStock},
        {"autoUnlockWine", &UserConfig::autoUnlockWine},
        {"autoUpWineGlass", &UserConfig::autoUpWineGlass},
        {"autoCollectStar", &UserConfig::autoCollectStar},
        {"autoVisitFriend", &UserConfig::autoVisitFriend},
        {"autoCommercialMoney", &UserConfig::autoCommercialMoney},
        {"maxUpStock", &UserConfig::maxUpStock},
        {"minMixing", &UserConfig::minMixing},
        {"minHp", &UserConfig::minHp},
        {"autoHireFriend", &UserConfig::autoHireFriend},
        {"autoVampKill", &UserConfig::autoVampKill},
        {"autoGetWard", &UserConfig::autoGetWard},
        {"autoGetVmpExp", &UserConfig::autoGetVmpExp},
        {"autoUpWineLv", &UserConfig::autoUpWineLv},
        {"clickLargeStar", &UserConfig::clickLargeStar},
        {"clickGuest0", &UserConfig::clickGuest0},
        {"clickGuest1", &UserConfig::clickGuest1},
        {"clickGuest2", &UserConfig::clickGuest2},
        {"clickGuest3", &UserConfig::clickGuest3},
        {"clickGuest4", &UserConfig::clickGuest4},
        {"autoHireNPC", &UserConfig::autoHireNPC},
        {"lastVisitFrd", &UserConfig::lastVisitFrd},
        {"hadVisitFrd", &UserConfig::hadVisitFrd},
        {"autoCheckVmp", &UserConfig::autoCheckVmp},
        {"autoAddFriend", &UserConfig::autoAddFriend},
        {"autoAcceptFriend", &UserConfig::autoAcceptFriend},
        {"autoBuyWine", &UserConfig::autoBuyWine},
        {"autoGreat", &UserConfig::autoGreat},
        {"autoAcceptDance", &UserConfig::autoAcceptDance},
        {"autoEnterParty", &UserConfig::autoEnterParty},
        {"canDrinkWine", &UserConfig::canDrinkWine},
        {"autoSrvGuest", &UserConfig::autoSrvGuest},
        {"autoSrvOrder", &UserConfig::autoSrvOrder},
        {"autoSrvMoneyFresh", &UserConfig::autoSrvMoneyFresh},
        {"autoDelFriend", &UserConfig::autoDelFriend},
        {"autoReportVmp", &UserConfig::autoReportVmp},
        {"valDelFriendComf", &UserConfig::valDelFriendComf},
        {"valReportVmp", &UserConfig::valReportVmp},
        {"valCheckVmp", &UserConfig::valCheckVmp},
        {"listReportVmp", &UserConfig::listReportVmp},
        {"autoPlant", &UserConfig::autoPlant},
        {"autoPlant2", &UserConfig::autoPlant2},
        {"autoHarvest", &UserConfig::autoHarvest},
        {"autoWater", &UserConfig::autoWater},
        {"autoBuySeed", &UserConfig::autoBuySeed},
        {"valBuySeed", &UserConfig::valBuySeed},
        {"valDearFrd", &UserConfig::valDearFrd},
        {"autoVipBlue", &UserConfig::autoVipBlue},
        {"autoVipYellow", &UserConfig::autoVipYellow},
        {"autoVipQQ", &UserConfig::autoVipQQ},
        {"autoVipQP", &UserConfig::autoVipQP},
        {"autoVipGreen", &UserConfig::autoVipGreen},
        {"autoGetXCGift", &UserConfig::autoGetXCGift},
    };
    return attributes;
}
