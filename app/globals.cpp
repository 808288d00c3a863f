// The program's global objects, defined in one translation unit so that
// they are built in this order and destroyed in the reverse one: error
// codes, protocol constants, configuration, task types, application,
// account registry, static game data. Those that need the user interface
// or the game protocol join this list from their own libraries' order.
#include "app/game_config.h"

namespace {

CGameConfig gameConfig;

} // namespace

template <>
CGameConfig* CSingleton<CGameConfig>::GetInstance()
{
    return &gameConfig;
}
