#pragma once

#include <filesystem>

class CWrapDlg;

// The whole program against the local world, as a user would drive it: two
// accounts log in through the real login dialog (one of them asked for the
// code its captcha picture shows), a few minutes of play go by at full
// speed, then an update is offered and the settings and about dialogs are
// opened. Writes main_window.png, login_captcha.png, settings.png,
// update.png and about.png to `out`, and prints each file's name; false
// when one could not be written. Works in `out`/program, which it empties
// first.
bool ShootProgram(const std::filesystem::path& out);

// Scrolls the page's log to the newest money collection, one of the longest
// lines the actions write.
void ScrollLogToTakings(CWrapDlg& page);
