#pragma once

struct ResTables;

namespace sim {

// The rows of the static tables that the program looks things up in: club
// levels, items, wines, mixing glasses, scenes, private-room guests and
// levels, seeds. Named so that the world's accounts find them (wines 1 to 4,
// items and seeds 2001, 3001, 4001, scene 1, guests 1 to 3).
void fillScriptedTables(ResTables& tables);

}  // namespace sim
