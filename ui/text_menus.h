#pragma once

// Qt's own context menus of line edits and text views (undo, copy, select
// all...) speak English; from the first call on, the application's speak
// Chinese. Every dialog and web view calls it; later calls do nothing.
void UseChineseTextMenus();
