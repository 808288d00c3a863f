// The desktop program: its global objects in their order, then the main
// window until the user closes it.
#include "app/global_objects.h"
#include "gui/palvane_app.h"

int main(int argc, char** argv) { return CreateGlobalObjects().Run(argc, argv); }
