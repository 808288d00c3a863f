#include "app/global_objects.h"

#include "app/gui/main_window/qq_manager.h"
#include "app/gui/palvane_app.h"
#include "automation/res_manager.h"
#include "automation/scheduled_task.h"
#include "protocol/error_map.h"
#include "protocol/macros.h"
#include "services/game_config.h"

CPalvaneApp& CreateGlobalObjects() {
    CErrorMap::GetInstance();
    CMacros::GetInstance();
    CGameConfig::GetInstance();
    CActionList::GetInstance();
    static CPalvaneApp application;
    CQQManager::GetInstance();
    CResManager::GetInstance();
    return application;
}
