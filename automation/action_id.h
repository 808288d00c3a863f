#pragma once

#include <cstdint>

// The game actions a task can name, by their fixed numbers. 14, 19 and 30
// have a display name but no handler: nothing queues them.
enum class ActionId : std::uint32_t {
    UpdateClubStatus = 1,
    UpdateUserInfo = 2,
    CollectMoney = 3,
    UpdateWineStore = 4,
    UpgradeStock = 5,
    MixWine = 6,
    CollectStars = 7,
    CollectVampireHeart = 8,
    UpdateData = 9,
    UpdateFriendList = 10,
    UpdateStamina = 11,
    UnlockWine = 12,
    UpgradeGlass = 13,
    GetMaterialList = 14,
    KillVampire = 15,
    ConfiscateVampires = 16,
    ClaimNewbieReward = 17,
    DailyLottery = 18,
    ClaimTaskReward = 19,
    HireFriends = 20,
    VisitFriends = 21,
    MidnightUpdate = 22,
    RepairEquipment = 23,
    ReceiveRoomGuests = 24,
    RefreshRoomGuests = 25,
    Plant = 26,
    Harvest = 27,
    PlantOrnamental = 28,
    WaterPlants = 29,
    UpdateMessageList = 30,
    UpdatePrivateRooms = 31,
};
