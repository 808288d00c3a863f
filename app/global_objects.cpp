#include "app/global_objects.h"

#include "automation/res_manager.h"
#include "automation/scheduled_task.h"
#include "gui/main_window/qq_manager.h"
#include "gui/palvane_app.h"
#include "services/game_config.h"
#include "wire/error_map.h"
#include "wire/macros.h"

// Creates the process-wide singletons in a fixed order by calling GetInstance on each. The
// application object is a function-local static built at first call, and it is returned to the
// caller.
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
