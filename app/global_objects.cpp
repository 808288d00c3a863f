#include "app/global_objects.h"

#include "app/game_config.h"
#include "protocol/error_map.h"
#include "protocol/macros.h"

void CreateGlobalObjects() {
    CErrorMap::GetInstance();
    CMacros::GetInstance();
    CGameConfig::GetInstance();
}
