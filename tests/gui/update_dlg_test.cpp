/*
 * Drives the update dialog from start to end against the fixture's update server, peers that
 * stall, and a program file named kuvo in the working directory. Firing the main window's login
 * timer starts an update check. The fixture's dialog queue then runs a script against the offered
 * CUpdateDlg, and the script's result closes the dialog. Each test checks the message boxes the
 * user saw, whether the ender recorded an exit code, and whether the program file now holds the
 * archive's content. The stalled-download tests keep the default exchange deadline, so only a stop
 * can end those exchanges within their 2-second bounds.
 */
#include "gui/update/update_dlg.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>

#include "main_window_fixture.h"
#include "sim/zip_writer.h"
#include "tests/gui/posted_events.h"
#include "tests/support/raw_http_peer.h"
#include "ui/web_browser.h"

namespace {

using namespace std::chrono_literals;

// How long `action` took.
template <class Action>
std::chrono::steady_clock::duration timed(Action action) {
    // A steady clock, so a change to the wall clock during the action cannot distort the measured
    // span.
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::steady_clock::now() - start;
}

// Every test starts with "old program" in the kuvo file, so a successful install shows as that
// file reading "new program".
class UpdateOfferTest : public MainWindowTest {
  protected:
    UpdateOfferTest() { std::ofstream(dir / "kuvo") << "old program"; }

    std::string program() const {
        std::ifstream in(dir / "kuvo", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    int offers() const {
        // Counts the runs of the dialog that login queues under 139, so a test can tell whether an
        // offer followed a check.
        return static_cast<int>(std::count(dialogs.ran.begin(), dialogs.ran.end(), 139));
    }

    // A login (cancelled) starts the check; the offer runs `script`.
    void login(std::function<int(CUpdateDlg&)> script) {
        // Taken before queuing, so the wait below expects exactly one more offer than had already
        // run, even after earlier logins in the same test.
        const int before = offers();
        dialogs.queue(139, [script](CDialog& dialog) {
            auto& update = dynamic_cast<CUpdateDlg&>(dialog);
            // The dialog is shown before the script runs, as the stand-alone tests below also show
            // it before clicking.
            update.show();
            return script(update);
        });
        window->OnTimer(CKuvoDlg::kLoginTimer);
        EXPECT_TRUE(waitUntil([&] { return offers() == before + 1; }));
    }

    // "立即更新", then the download waited for; the dialog stays open.
    static int updateNow(CUpdateDlg& update) {
        auto* notes = update.Item<CWebBrowser>(CUpdateDlg::kReleaseNotes);
        // The release notes arrive later than the dialog, so this waits for them before checking
        // the status text.
        EXPECT_TRUE(waitUntil([&] { return notes->toPlainText() == "新版本说明"; }));
        EXPECT_EQ(update.GetDlgItemText(CUpdateDlg::kStatus), "请立即更新到最新版本！");
        QTest::mouseClick(update.Item<QPushButton>(CUpdateDlg::kOk), Qt::LeftButton);
        // Checked straight after the click: the button is already disabled and the status already
        // changed while the download is still going.
        EXPECT_FALSE(update.GetDlgItem(CUpdateDlg::kOk)->isEnabled());
        EXPECT_EQ(update.GetDlgItemText(CUpdateDlg::kStatus),
                  "正在更新……长时间无反应请登陆官网手动下载！");
        EXPECT_TRUE(waitUntil([&] { return !update.Downloading(); }));
        // By the time Rejected closes the offer, the install's outcome (message box, exit code,
        // program file) has already been recorded.
        return QDialog::Rejected;
    }

    // Answers each request with a head and then one byte every half second.
    RawHttpPeer::Responder trickle() {
        return [this](RawHttpPeer::Link& link) {
            // The head promises 1000 bytes but only single bytes follow, so the reader stays
            // inside the body; the loop ends once send or pause reports false.
            link.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
            while (link.send("x")) {
                ++trickledBytes;
                if (!link.pause(500ms)) break;
            }
        };
    }

    // "立即更新" against `stalled`; true once its request is out and an
    // exchange with the peer trickles, what that set off having run.
    bool startStalledDownload(CUpdateDlg& update, const RawHttpPeer& stalled) {
        update.SetUpdateUrl(stalled.url("/kuvo.zip"));
        update.show();
        QTest::mouseClick(update.Item<QPushButton>(CUpdateDlg::kOk), Qt::LeftButton);
        // Waiting for a trickled byte, and not just the request, puts the dialog inside the body
        // read; runPostedEvents then lets the UI work queued by the click run before the test goes
        // on.
        return waitUntil([&] { return !stalled.lastRequest().empty() && trickledBytes > 0; }) &&
               runPostedEvents();
    }

    static int cancel(CUpdateDlg& update) {
        QTest::mouseClick(update.Item<QPushButton>(CUpdateDlg::kCancel), Qt::LeftButton);
        return update.result();
    }

    // The settings of a real installation: no shortened deadline, so only
    // a stop ends a stalled exchange in time.
    InstallationSettings patientSettings() const {
        InstallationSettings patient = settings();
        // Only the deadline goes back to its default, 120 seconds per the settings test below,
        // which is far longer than the tests' 2-second bounds.
        patient.httpExchangeDeadline = InstallationSettings{}.httpExchangeDeadline;
        return patient;
    }

    // A one-entry archive whose kuvo entry replaces the program file when an install succeeds.
    std::string archive = sim::makeZipArchive({{"kuvo", "new program"}});
    // Atomic because the peer's thread increments it while the test thread polls it.
    std::atomic<int> trickledBytes{0};
};

TEST_F(UpdateOfferTest, ASignedUpdateIsInstalledAndEndsTheProgram) {
    open();
    updates.publish(41, archive);
    login(updateNow);
    // Exactly one box, the success notice; exit code 0 shows the program was told to end after the
    // install.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, "更新成功！");
    EXPECT_EQ(boxes.shown()[0].text, "更新成功！请重新打开新版本的\"LumidorWendrel\"！");
    EXPECT_EQ(ender.exitCode, 0);
    EXPECT_EQ(program(), "new program");
}

TEST_F(UpdateOfferTest, EveryRefusedOrFailedInstallTellsTheUserAndLeavesTheDialogUsable) {
    namespace fs = std::filesystem;
    // Each case breaks one step of the install; url defaults to the path the update server serves,
    // and only the last case points elsewhere so that the download itself fails.
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::string url = "/kuvo/update.zip";
    } cases[] = {
        {"two entries of the same name",
         [&] {
             updates.publish(41,
                             sim::makeZipArchive({{"kuvo", "new program"}, {"kuvo", "other one"}}));
         }},
        {"no zip archive", [&] { updates.publish(41, "PK but not a zip archive"); }},
        {"a signature that fails",
         [&] {
             updates.publish(41, archive);
             updates.setSignature(std::string(64, 'x'));
         }},
        {"an entry outside the working directory",
         [&] {
             updates.publish(
                 41, sim::makeZipArchive({{"../escaped.txt", "x"}, {"kuvo", "new program"}}));
         }},
        {"a file that cannot be put in place",
         [&] {
             // A non-empty folder named zlib, while the archive carries a file of that name, so
             // placing that entry fails even though the kuvo entry is valid.
             fs::create_directory(dir / "zlib");
             std::ofstream(dir / "zlib" / "keep.txt") << "kept";
             updates.publish(41, sim::makeZipArchive({{"kuvo", "new program"},
                                                      {"zlib", "a file where a folder is"}}));
         }},
        {"no archive to download", [&] { updates.publish(41, archive); }, "/kuvo/missing.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh dialog for each case, outside the main window, so no state from one case reaches
        // the next.
        CUpdateDlg update(nullptr, settings(), boxes, ender);
        update.Create();
        c.arrange();
        update.SetUpdateUrl(server.baseUrl() + c.url);
        // Counted before the click because message boxes pile up across cases.
        const std::size_t shownBefore = boxes.shown().size();
        update.show();
        QTest::mouseClick(update.Item<QPushButton>(CUpdateDlg::kOk), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !update.Downloading(); }));
        ASSERT_EQ(boxes.shown().size(), shownBefore + 1);
        EXPECT_EQ(boxes.shown().back().caption, "更新失败！");
        EXPECT_EQ(boxes.shown().back().text,
                  "更新失败！程序文件没有改变，请登陆官网手动下载最新版本！");
        // A failed install must not end the program.
        EXPECT_FALSE(ender.exitCode);
        EXPECT_EQ(program(), "old program");
        // The dialog is as it was offered, and "立即更新" tries again.
        EXPECT_EQ(update.GetDlgItemText(CUpdateDlg::kStatus), "请立即更新到最新版本！");
        ASSERT_TRUE(update.GetDlgItem(CUpdateDlg::kOk)->isEnabled());
        // Removing the blocking folder and publishing a good archive lets the retry succeed, which
        // shows the failure left the dialog able to run a second download.
        fs::remove_all(dir / "zlib");
        updates.publish(41, archive);
        update.SetUpdateUrl(updates.archiveUrl());
        QTest::mouseClick(update.Item<QPushButton>(CUpdateDlg::kOk), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !update.Downloading(); }));
        EXPECT_EQ(boxes.shown().back().caption, "更新成功！");
        EXPECT_EQ(program(), "new program");
        // Restored for the next case, since the successful retry replaced the file and set an exit
        // code.
        std::ofstream(dir / "kuvo") << "old program";
        ender.exitCode.reset();
    }
}

TEST_F(UpdateOfferTest, RefusingAForcedUpdateEndsTheProgramAnOptionalOneIsOfferedAgain) {
    open();
    // The last argument 0 makes the offer one whose refusal leaves the program running, as the
    // checks below show.
    updates.publish(41, archive, 0);
    login(cancel);
    EXPECT_FALSE(ender.exitCode);
    // Each login checks again and offers it again, the dialog afresh.
    login([](CUpdateDlg& update) {
        EXPECT_TRUE(update.GetDlgItem(CUpdateDlg::kOk)->isEnabled());
        return cancel(update);
    });
    EXPECT_FALSE(ender.exitCode);

    // Published again with 1: now cancelling the offer ends the program with code 0 and installs
    // nothing.
    updates.publish(41, archive, 1);
    login(cancel);
    EXPECT_EQ(ender.exitCode, 0);
    EXPECT_EQ(program(), "old program");
}

TEST_F(UpdateOfferTest, OnlyANewerVersionIsOffered) {
    open();
    updates.publish(40, archive, 1);
    // The check is started directly rather than through login(), which would wait for an offer
    // that must not come.
    window->OnTimer(CKuvoDlg::kLoginTimer);
    // The check ends, and no offer follows it.
    EXPECT_TRUE(waitUntil([&] { return !window->CheckingForUpdate(); }));
    // Running the posted events after the check ends lets any offer it queued run first, so a
    // count of zero is not just read too early.
    ASSERT_TRUE(runPostedEvents());
    EXPECT_EQ(offers(), 0);
    EXPECT_FALSE(ender.exitCode);
}

TEST_F(UpdateOfferTest, CancelReturnsAtOnceDuringAStalledDownload) {
    RawHttpPeer stalled(trickle());
    // Patient settings keep the 120-second deadline, so a cancel that returns within 2 seconds can
    // only come from the stop.
    CUpdateDlg update(nullptr, patientSettings(), boxes, ender);
    update.Create();
    ASSERT_TRUE(startStalledDownload(update, stalled));
    EXPECT_LT(timed([&] {
                  QTest::mouseClick(update.Item<QPushButton>(CUpdateDlg::kCancel), Qt::LeftButton);
              }),
              2s);
    // Cancel reports Rejected, and the download flag is already off when the click returns.
    EXPECT_EQ(update.result(), QDialog::Rejected);
    EXPECT_FALSE(update.Downloading());

    // The stop ends the stalled download, silently, and holds no later one.
    updates.publish(41, archive);
    update.SetUpdateUrl(updates.archiveUrl());
    update.show();
    QTest::mouseClick(update.Item<QPushButton>(CUpdateDlg::kOk), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !update.Downloading(); }));
    // The same dialog object is reused: the stopped download showed no box, and the stop did not
    // cut short this download, so exactly one box, the success notice, appears.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, "更新成功！");
    EXPECT_EQ(ender.exitCode, 0);
    EXPECT_EQ(program(), "new program");
}

TEST_F(UpdateOfferTest, ClosingTheWindowWhileItsExchangesStallReturnsAtOnce) {
    // The notice page, the update check, the release notes and the download
    // all wait on a peer that trickles.
    RawHttpPeer stalled(trickle());
    InstallationSettings patient = patientSettings();
    // The notice host and the update host both point at the trickling peer, so every exchange the
    // window starts stalls.
    patient.noticeHost = patient.updateHost = stalled.hostAndPort();
    window = std::make_unique<CKuvoDlg>(
        ProgramEnvironment{WorkerEnvironment{clock, random, config, resources, boxes, patient,
                                             connectionTimeoutsFor(patient)},
                           accounts, dialogs, opener, ender, false});
    window->Create();
    window->OnTimer(CKuvoDlg::kLoginTimer);
    // The window's own update dialog, so destroying the window must also end this dialog's
    // download.
    CUpdateDlg& update = window->UpdateDialog();
    update.Create();
    ASSERT_TRUE(startStalledDownload(update, stalled));
    ASSERT_TRUE(update.Downloading());

    // With the 120-second deadline, a teardown under 2 seconds shows that every stalled exchange
    // was stopped rather than timed out.
    EXPECT_LT(timed([&] { window.reset(); }), 2s);
    // No box and no exit code: downloads ended by the teardown report nothing to the user.
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(ender.exitCode);
    EXPECT_EQ(program(), "old program");
}

}  // namespace
