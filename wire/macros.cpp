#include "wire/macros.h"

#include <utility>

namespace {

constexpr std::pair<int, int32_t> kWords[] = {
    {5, 3},    // answer code of a dance invitation read by the party client: no free place to dance
    {6, 1},    // answer code of a dance invitation: the other player is already dancing
    {7, 4},    // answer code of a dance invitation: refused
    {123, 1},  // sub-op selector of Cmd2 set by GameSession::GetUserInfo
    {134, 2},  // command id of the requests of GameSession::GetUserInfo
    {136,
     29},  // command id of the requests of GameSession::CollectMoney, GameSession::RepairEquipment
    {137, 27},  // command id of the requests of GameSession::ClaimNewbieReward
    {138, 24},  // command id of the requests of GameSession::DrawLottery
    {145, 48},  // command id of the requests of GameSession::OperateGardenSlot,
                // GameSession::PlantOrnamental,...
    {146, 12},  // command id of the requests of GameSession::DeleteFriend,
                // GameSession::GetFriendList,...
    {149,
     13},  // command id of the requests of GameSession::ClickStar, GameSession::CollectVampireHeart
    {150, 20},  // command id of the requests of GameSession::HireFriend
    {151, 23},  // command id of the requests of GameSession::CollectTips
    {152, 11},  // command id of the requests of GameSession::KillVampire
    {154, 21},  // command id of the requests of GameSession::ClaimGiftPack,
                // GameSession::ProcessAllMessages
    {157, 8},   // command id of the requests of GameSession::UpdateData
    {162, 1},   // command id of the requests of GameSession::GetResTables
    {163, 39},  // command id of the requests of GameSession::BuyRoomGuests,
                // GameSession::ClickRoomHeart,...
    {164, 5},   // command id of the requests of GameSession::BuyItem
    {166, 25},  // command id of the requests of GameSession::ConfiscateVampire
    {167, 22},  // command id of the requests of GameSession::GetStamina
    {173, 34},  // command id of the requests of GameSession::ClaimVipGift
    {175, 14},  // command id of the requests of GameSession::GetWineStore, GameSession::MixWine,...
    {183, 1},   // sub-op selector of Cmd13 set by GameSession::ClickStar
    {193, 1},   // sub-op selector of Cmd29 set by GameSession::CollectMoney
    {195, 3},   // sub-op selector of Cmd29 set by GameSession::RepairEquipment
    {199, 1},   // sub-op selector of Cmd27 set by GameSession::ClaimNewbieReward
    {201, 1},   // sub-op selector of Cmd24 set by GameSession::DrawLottery
    {271, 1},   // value set into Cmd39Op20 by GameSession::ResetDice
    {274, 2},   // the head byte of every GameMessageHead and room message head, handed out by...
    {307, 10},  // sub-op of a received RoomCmd5 that the party client handles
    {318, 1},   // sub-op of a received RoomCmd5 that the party client handles
    {372, 5},   // garden operation code passed by actions::PlantOrnamental to its builder
    {373, 10},  // sub-op selector of Cmd48 set by GameSession::WaterFriendSlot
    {375, 3},   // sub-op selector of Cmd48 set by GameSession::OperateGardenSlot
    {377, 6},   // sub-op selector of Cmd48 set by GameSession::PlantOrnamental
    {382, 4},   // garden operation code passed by actions::Harvest to its builder
    {387, 3},   // garden operation code passed by actions::Plant and...
    {389, 1},   // garden operation code passed by actions::WaterPlants to its builder
    {403, 9},   // sub-op selector of Cmd12 set by GameSession::DeleteFriend
    {410, 4},   // sub-op selector of Cmd12 set by GameSession::VisitFriend
    {414, 7},   // sub-op selector of Cmd12 set by GameSession::GetFriendListOp7
    {416, 0},   // sub-op selector of Cmd12 set by GameSession::GetFriendList
    {493, 2},   // sub-op selector of Cmd20 set by GameSession::HireFriend
    {514, 1},   // staff role index passed by actions::HireFriends; GameSession::HireFriend
                // maps it...
    {515, 0},   // staff role index (as 514)
    {516, 4},   // staff role index (as 514)
    {518, 3},   // staff role index (as 514)
    {519, 2},   // staff role index (as 514)
    {529, 5},   // sub-op selector of Cmd23 set by GameSession::CollectTips
    {533, 27},  // key of a keyed value of Cmd2Op2Part1Item that actions::UpdateUserInfo
                // stores in...
    {534, 2},   // key of a keyed value compared by actions::UpdateUserInfo: the club's luxury
    {535,
     6},  // key of a keyed value compared by actions::UpdateUserInfo: the club's experience
    {536, 10},  // key of a keyed value compared by actions::UpdateUserInfo: the club's level
    {537, 7},   // key of a keyed value compared by actions::UpdateUserInfo: the club's
                // experience goal
    {539, 4},  // key of a keyed value that actions::UpdateUserInfo stores in the player state
    {540, 9},  // key of a keyed value compared by actions::UpdateUserInfo: the club's name
    {542, 26},  // key of a keyed value compared by actions::UpdateUserInfo: the club's rating
                // of...
    {544, 3},  // key of a keyed value that actions::UpdateUserInfo stores in the player state
    {545, 5},  // key of a keyed value that actions::UpdateUserInfo stores in the player state
    {552, 15},  // key of a keyed value compared by actions::UpdateUserInfo: the player's
                // experience
    {553,
     19},  // key of a keyed value compared by actions::UpdateUserInfo: the player's level
    {554, 16},  // key of a keyed value compared by actions::UpdateUserInfo: the player's...
    {556, 14},  // key of a keyed value compared by actions::UpdateUserInfo: the player's
                // maximum...
    {557, 11},  // key of a keyed value compared by actions::UpdateUserInfo: the player's cash
    {558, 20},  // key of a keyed value compared by actions::UpdateUserInfo: the player's name
    {560, 12},  // key of a keyed value compared by actions::UpdateUserInfo: the player's gold
    {561,
     13},  // key of a keyed value compared by actions::UpdateUserInfo: the player's stamina
    {564, 0},   // sub-op selector of Cmd11 set by GameSession::KillVampire
    {618, 20},  // sub-op selector of Cmd21 set by GameSession::ProcessAllMessages
    {622, 12},  // sub-op selector of Cmd21 set by GameSession::ClaimGiftPack
    {715, 0},   // sub-op selector of Cmd8 set by GameSession::UpdateData
    {784, 18},  // sub-op of a received RoomCmd3 that the party client handles
    {785, 17},  // sub-op selector of RoomCmd3 set by GameSession::BuildDrinkWine
    {790, 9},   // sub-op of a received RoomCmd3 that the party client handles
    {792, 11},  // sub-op selector of RoomCmd3 set by GameSession::BuildAcceptDance
    {793, 10},  // sub-op of a received RoomCmd3 that the party client handles
    {810, 20},  // sub-op selector of RoomCmd3 set by GameSession::BuildLikeParty
    {812, 1},   // sub-op selector of RoomCmd11 set by GameSession::BuildAddFriend
    {813, 4},   // sub-op selector of RoomCmd11 set by GameSession::BuildAcceptFriend
    {814, 5},   // sub-op of a received RoomCmd11 that the party client handles
    {815, 2},   // sub-op of a received RoomCmd11 that the party client handles
    {816, 3},   // sub-op of a received RoomCmd11 that the party client handles
    {817, 6},   // sub-op of a received RoomCmd11: the friend request was sent
    {848, 1},   // sub-op selector of Cmd1 set by GameSession::GetResTables
    {922, 1},   // value set into Cmd39Op0 by GameSession::BuyRoomGuests
    {923, 0},   // value set into Cmd39Op0 by GameSession::RefreshRoomGuests
    {929, 1},   // room-login command id of the requests of GameSession::BuildRoomLogin; compared in
                // the room-login...
    {935, 3},   // sub-op selector of RoomCmd2 set by GameSession::BuildJoinParty
    {936, 4},   // sub-op of a received RoomCmd2 that the party client handles
    {940, 5},   // sub-op selector of RoomCmd2 set by GameSession::BuildRoomCmd2Op5
    {941, 1},   // value compared in the room-login reply by the party client
    {942, 0},   // sub-op selector of RoomLoginCmd1 set by GameSession::BuildRoomLogin
    {952, 18},  // sub-op selector of Cmd39 set by GameSession::StartDiceGame
    {954, 14},  // sub-op selector of Cmd39 set by GameSession::ClickRoomHeart
    {955, 15},  // reply sub-op tested by actions::ClickRoomHeart
    {960, 20},  // sub-op selector of Cmd39 set by GameSession::ResetDice
    {962, 7},   // result code of receiving private-room guests: wrong guest id
    {963, 8},   // result code of receiving private-room guests: the guest is already in the room
    {964, 9},   // result code of the room heart: already clicked
    {966, 10},  // result code of receiving private-room guests: invalid room
    {971, 18},  // result code of receiving private-room guests: invalid way of receiving
    {983, 6},   // result code of the room heart: no guest in the room
    {985, 0},   // result code 0 (success) tested by every private-room action and by
                // actions::PlayDice
    {988, 19},  // reply value tested by actions::RefreshRoomGuests
    {993, 8},   // sub-op selector of Cmd39 set by GameSession::BuyRoomGuests,
                // GameSession::RefreshRoomGuests
    {994, 9},   // reply sub-op tested by actions::RefreshRoomGuests and
                // actions::BuyRoomGuests
    {995, 24},  // sub-op selector of Cmd39 set by GameSession::ReceiveRoomGuests
    {996, 25},  // reply sub-op tested by actions::ReceiveRoomGuests
    {997, 12},  // sub-op selector of Cmd39 set by GameSession::ReceiveRoomGuests
    {998, 13},  // reply sub-op tested by actions::ReceiveRoomGuests
    {1003, 22},  // sub-op selector of Cmd39 set by GameSession::GetPrivateRoom
    {1004, 23},  // reply sub-op tested by actions::UpdatePrivateRooms
    {1008, 0},   // mode value chosen by GameSession::ReceiveRoomGuests
    {1009, 1},   // value set into Cmd39Op12 by GameSession::ReceiveRoomGuests
    {1011, 0},   // value set into Cmd5Op3Item by GameSession::BuyItem
    {1015, 3},   // sub-op selector of Cmd5 set by GameSession::BuyItem
    {1051, 7},   // sub-op selector of Cmd25 set by GameSession::ConfiscateVampire
    {1093, 1},   // sub-op selector of Cmd22 set by GameSession::GetStamina
    {1096, 5},   // room command id compared with received room messages by the party client
    {1099, 4},   // room command id compared with received room messages by the party client
    {1101, 10},  // room command id of the requests of GameSession::BuildRoomHeartbeat
    {1102, 1},   // room command id of the requests of GameSession::BuildRoomCmd1; compared with
                 // received room...
    {1105, 3},   // room command id of the requests of GameSession::BuildAcceptDance,
                 // GameSession::BuildDrinkWine,...
    {1106, 11},  // room command id of the requests of GameSession::BuildAcceptFriend,
                 // GameSession::BuildAddFriend;...
    {1107, 2},   // room command id of the requests of GameSession::BuildJoinParty,
                 // GameSession::BuildRoomCmd2Op5;...
    {1195, 3},   // sub-op selector of Cmd13 set by GameSession::CollectVampireHeart
    {1213, 2},   // sub-op selector of Cmd34 set by GameSession::ClaimVipGift
    {1254, 2},   // membership kind passed to GameSession::ClaimVipGift: the blue-diamond gift pack
    {1261, 8},   // membership kind passed to GameSession::ClaimVipGift: the QQ membership gift pack
    {1264, 1},  // membership kind passed to GameSession::ClaimVipGift: the yellow-diamond gift pack
    {1274, 0},  // value set into Cmd14Op0 by GameSession::UpgradeStock
    {1282, 0},  // sub-op selector of Cmd14 set by GameSession::UpgradeStock
    {1298, 6},  // sub-op selector of Cmd14 set by GameSession::MixWine
    {1300, 24},  // sub-op selector of Cmd14 set by GameSession::GetWineStore
    {1301, 25},  // reply sub-op tested by actions::UpdateWineStore
    {1303, 3},   // sub-op selector of Cmd14 set by GameSession::UpgradeGlass
    {1306, 12},  // sub-op selector of Cmd14 set by GameSession::UnlockWine
    {1309, 26},  // sub-op selector of Cmd14 set by GameSession::UpgradeWine
    {1354, 2},   // result code of a received RoomCmd4 answering a room command 3 request (an action
                 // in a...
    {1355, 1},   // result code of a received RoomCmd4 answering a room command 3 request (an action
                 // in a...
    {1357, 9},   // result code of a received RoomCmd4 answering a room command 3 request (an action
                 // in a...
    {1358, 10},  // result code of a received RoomCmd4 answering a room command 3 request (an action
                 // in a...
    {1360, 7},   // result code of a received RoomCmd4 answering a room command 3 request (an action
                 // in a...
    {1361, 8},   // result code of a received RoomCmd4 answering a room command 3 request (an action
                 // in a...
    {1362, 13},  // result code of a received RoomCmd4 answering a room command 3 request (an action
                 // in a...
    {1363, 3},   // result code of a received RoomCmd4 answering a room command 3 request (an action
                 // in a...
    {1364, 4},   // result code of a received RoomCmd4 answering a room command 3 request (an action
                 // in a...
    {1365, 12},  // result code of a received RoomCmd4 answering a room command 3 request (an action
                 // in a...
    {1367, 11},  // result code of a received RoomCmd4 answering a room command 3 request (an action
                 // in a...
    {1368, 5},   // result code of a received RoomCmd4 answering a room command 3 request (an action
                 // in a...
    {1369, 6},   // result code of a received RoomCmd4 answering a room command 3 request (an action
                 // in a...
    {1370, 3},   // result code of a received RoomCmd4 answering a room command 2 request (join or
                 // create...
    {1371, 1},   // result code of a received RoomCmd4 answering a room command 2 request (join or
                 // create...
    {1373, 11},  // result code of a received RoomCmd4 answering a room command 2 request (join or
                 // create...
    {1375, 15},  // result code of a received RoomCmd4 answering a room command 2 request (join or
                 // create...
    {1376, 12},  // result code of a received RoomCmd4 answering a room command 2 request (join or
                 // create...
    {1377, 8},   // result code of a received RoomCmd4 answering a room command 2 request (join or
                 // create...
    {1382, 7},   // result code of a received RoomCmd4 answering a room command 2 request (join or
                 // create...
    {1384, 10},  // result code of a received RoomCmd4 answering a room command 2 request (join or
                 // create...
    {1385, 14},  // result code of a received RoomCmd4 answering a room command 2 request (join or
                 // create...
    {1386, 6},   // result code of a received RoomCmd4 answering a room command 2 request (join or
                 // create...
    {1387, 5},   // result code of a received RoomCmd4 answering a room command 2 request (join or
                 // create...
    {1388, 4},   // result code of a received RoomCmd4 answering a room command 2 request (join or
                 // create...
    {1389, 2},   // result code of a received RoomCmd4 answering a room command 2 request (join or
                 // create...
    {1487, 1},   // result code of a friend request (received RoomCmd11): already a friend
    {1488, 5},   // result code of a friend request (received RoomCmd11): too many requests
    {1490, 2},   // result code of a friend request (received RoomCmd11): request already pending
    {1491, 3},  // result code of a friend request (received RoomCmd11): the other player is offline
    {1492,
     1},  // value compared in a received RoomCmd11 and passed to a room builder by the party client
    {1496, 1},    // value passed to a room builder by the party client
    {1499, 1},    // value set into RoomCmd2Op3 by GameSession::BuildJoinParty
    {1505, 1},    // value stored by the GameSession constructor for the room login
    {1511, 2},    // frame extension selector: none
    {1519, 202},  // frame lead byte
    {1524, 1},    // frame identity selector: QQ number and skey
    {1526, 1},    // frame head version
};

}  // namespace

CMacros::CMacros() {
    for (const auto& [word, value] : kWords) words_[static_cast<size_t>(word - 1)] = value;
}
