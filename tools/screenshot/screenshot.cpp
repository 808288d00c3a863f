// Renders the program's windows offscreen into PNG files, each window fed by
// the local game world on loopback: the account page with each of its tabs,
// after an hour of play that its clock runs through at full speed; then the
// whole program (see program_shots.h).
#include <QApplication>
#include <QPixmap>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <string>

#include "automation/random_source.h"
#include "automation/res_manager.h"
#include "fast_forward_clock.h"
#include "gui/account_page/wrap_dlg.h"
#include "http/http_client.h"
#include "platform/clock.h"
#include "platform/reaper.h"
#include "platform/stop_signal.h"
#include "program_shots.h"
#include "services/game_config.h"
#include "sim/game_world.h"
#include "sim/local_http_server.h"
#include "sim/web_login_world.h"
#include "ui/qt_seams.h"
#include "ui/qt_translation.h"
#include "ui/tab_sheet.h"

namespace {

constexpr std::uint32_t kQq = 10001;
constexpr const char* kQqText = "10001";
constexpr const char* kSkey = "@sk10001";
constexpr std::uint64_t kOneHourMs = 3'600'000;

const char* const kTabFiles[] = {"1_info",  "2_tasks", "3_wines", "4_friends",
                                 "5_staff", "6_items", "7_rooms"};

void settle() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    LoadQtChineseTranslation();
    const std::filesystem::path out =
        std::filesystem::absolute(argc > 1 ? argv[1] : KUVO_SCREENSHOT_DIR);
    // The page writes its log and the settings beside itself.
    const std::filesystem::path work = out / "work";
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);

    FastForwardClock clock(systemClock().wallSeconds());
    sim::LocalHttpServer server;
    sim::GameWorld world(server, clock);
    sim::WebLoginWorld login(server);
    world.addAccount(kQq, kSkey);
    server.start();

    const InstallationSettings settings = sim::settingsFor(server);

    CGameConfig config(work / "config.xml", work);
    CResManager resources;
    TimeSeededRandom random(clock);
    QtMessageBox boxes;
    HttpClient client;
    {
        // Ends the page's worker once the page went.
        Reaper reaper;
        CWrapDlg page(nullptr,
                      WorkerEnvironment{clock, random, config, resources, boxes, settings, {}},
                      desktopWebPageOpener(), reaper);
        if (!page.Start(kQqText, kSkey, &client)) {
            std::cerr << "the account page did not start\n";
            return 1;
        }
        page.OnBnClickedStartScan();
        page.show();
        clock.FastForward(kOneHourMs);
        while (!clock.FastForwardDone()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // The loop refreshes its lists every second; one more round of them.
        QThread::msleep(1200);
        settle();
        ScrollLogToTakings(page);

        for (int tab = 0; tab < page.tabs()->count(); ++tab) {
            page.tabs()->setCurrentIndex(tab);
            settle();
            const std::filesystem::path file =
                out / ("account_page_" + std::string(kTabFiles[tab]) + ".png");
            if (!page.grab().save(QString::fromStdString(file.string()))) {
                std::cerr << "cannot write " << file << "\n";
                return 1;
            }
            std::cout << file.string() << "\n";
        }
    }
    server.stop();
    return ShootProgram(out) ? 0 : 1;
}
