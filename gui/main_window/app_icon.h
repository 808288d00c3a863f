#pragma once

#include <QIcon>

// The program's icon: window, tray and task bar.
QIcon ApplicationIcon();
