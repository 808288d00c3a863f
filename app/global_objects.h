#pragma once

class CPalvaneApp;

// Builds the program's process-wide objects in their fixed order: result
// codes, protocol constants, configuration, task types, the application
// object, the account registry, the game data. Being function-local statics,
// they go in the reverse order at exit. Call first thing in main, before any
// other thread exists; none of them reads a file or talks to the network.
CPalvaneApp& CreateGlobalObjects();
