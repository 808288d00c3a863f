#pragma once

#include "platform/installation_settings.h"
#include "ui/web_browser.h"

// The notice and release-note views fetch their pages through the program's
// HTTP client, with the installation's time-outs.
CWebBrowser::Fetch PageFetchFor(const InstallationSettings& settings);
