#pragma once

// Builds the program's process-wide objects in their fixed order (result
// codes, protocol constants, configuration); being function-local statics
// they then go in the reverse order at exit. Call first thing in main, before
// any other thread exists. Objects of libraries above this one (task types,
// account registry, game data) are built by their owners right after.
void CreateGlobalObjects();
