#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "automation/random_source.h"
#include "automation/res_manager.h"
#include "gui/account_page/wrap_dlg.h"
#include "http/http_client.h"
#include "platform/reaper.h"
#include "services/game_config.h"
#include "tests/support/fake_clock.h"
#include "tests/support/platform_doubles.h"
#include "tests/support/temp_dir.h"
#include "ui/list_controls.h"

// A fake clock for a page's worker thread. Without `onSleep` each sleep
// lasts until the worker is stopped, so the thread stays put while a test
// looks at the page; with it, each sleep runs `onSleep` on the worker
// thread and the clock moves on at once. Set `onSleep` before the worker
// starts.
class PageClock : public FakeClock {
  public:
    using FakeClock::FakeClock;

    bool sleepFor(std::uint64_t ms, const StopSignal& stop) override {
        if (!onSleep) {
            while (!stop.waitFor(std::chrono::minutes(1))) {
            }
            return false;
        }
        if (stop.requested()) return false;
        onSleep();
        advance(ms);
        return true;
    }

    std::function<void()> onSleep;
};

// An account page in a temporary working directory, its worker's
// environment made of test doubles.
class AccountPageTest : public ::testing::Test {
  protected:
    static constexpr const char* kQqText = "10001";
    static constexpr const char* kSkey = "@skTest01";
    // 2024-03-05 09:05:07 local time.
    static std::int64_t morning() { return fromLocalTime({2024, 3, 5, 9, 5, 7}); }

    AccountPageTest()
        : workingDirectory(dir.path()), clock(morning()), config(dir / "config.xml", dir.path()) {}

    // The page opens web pages through `pageOpener`, or else `opener`.
    CWrapDlg& makePage(WebPageOpener* pageOpener = nullptr) {
        InstallationSettings settings;
        settings.gameWebHost = "game.test";
        page = std::make_unique<CWrapDlg>(
            nullptr, WorkerEnvironment{clock, random, config, resources, boxes, settings, {}},
            pageOpener ? *pageOpener : opener, reaper);
        return *page;
    }
    CWrapDlg& startPage(WebPageOpener* pageOpener = nullptr) {
        EXPECT_TRUE(makePage(pageOpener).Start(kQqText, kSkey, &client));
        return *page;
    }

    // Runs what other threads and the page itself handed to the
    // user-interface thread.
    static void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // The log list, top first.
    std::vector<std::string> logEntries() const {
        auto* list = page->Item<CListBox>(CWrapDlg::kLog);
        std::vector<std::string> entries;
        for (int i = 0; i < list->GetCount(); ++i) entries.push_back(list->GetText(i));
        return entries;
    }
    std::string fileBytes(const std::string& name) const {
        std::ifstream file(dir / "logs" / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    TempDir dir;
    ScopedWorkingDirectory workingDirectory;
    PageClock clock;
    TimeSeededRandom random{clock};
    CGameConfig config;
    CResManager resources;
    ScriptedMessageBox boxes;
    RecordingWebPageOpener opener;
    HttpClient client{ConnectionTimeouts{std::chrono::milliseconds(500),
                                         std::chrono::milliseconds(500),
                                         std::chrono::milliseconds(500)}};
    // Ends the workers of the pages that went; it waits for them as it goes.
    Reaper reaper;
    // Goes first: it uses everything above.
    std::unique_ptr<CWrapDlg> page;
};
