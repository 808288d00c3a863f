#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "automation/res_manager.h"
#include "records/tables/tables.h"
#include "sim/game_world_records.h"
#include "wire/package_buffer.h"

// Gives `resources` the game's static tables as the local world sends them,
// without a fetch.
inline void loadWorldTables(CResManager& resources) {
    auto tables = std::make_shared<ResTables>();
    PackageBuffer buffer;
    buffer.Load(sim::packedStaticTables());
    ASSERT_EQ(tables->unpack(buffer, 0), 0);
    resources.SetData(std::move(tables));
}
