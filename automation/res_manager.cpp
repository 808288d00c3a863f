#include "automation/res_manager.h"

#include "records/tables/tables.h"

struct CResManager::State {};

CResManager::CResManager() : state_(std::make_unique<State>()) {}
CResManager::~CResManager() = default;
