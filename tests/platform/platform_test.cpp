/*
 * Exercises the platform layer one behaviour per test: waits that a StopSignal cuts short, threads
 * that keep or use up stop requests, destruction handed to another thread, code-page conversion,
 * key-based data protection, file and settings storage, signature checks, and child processes. The
 * process tests fork or run /bin/sh and read back exit statuses, descriptors and output through
 * POSIX calls, wrapped by exitOfChild and endOf. The file tests check permission bits through
 * modeOf.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/child_program.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/data_protection.h"
#include "platform/exit_ends_at_once.h"
#include "platform/installation_settings.h"
#include "platform/reaper.h"
#include "platform/signature.h"
#include "platform/stoppable_thread.h"
#include "platform/user_profile_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

unsigned modeOf(const std::filesystem::path& path) {
    // Zero-initialised, so a failed stat yields mode 0 and the caller's comparison fails instead
    // of reading uninitialised bits.
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Masked to the permission bits, so a comparison with 0600 or 0700 ignores the file-type bits.
    return info.st_mode & 0777;
}

TEST(Clock, SystemSleepEndsAsSoonAsAStopIsRequested) {
    StopSignal stop;
    const auto started = std::chrono::steady_clock::now();
    std::thread stopper([&] {
        std::this_thread::sleep_for(20ms);
        stop.request();
    });
    // A stop ends the sleep with false: the 60 000 ms sleep must end about 20 ms in, well under 1
    // second.
    EXPECT_FALSE(systemClock().sleepFor(60'000, stop));
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    // A requested stop stays requested, so even a 10 ms sleep returns false at once.
    EXPECT_FALSE(systemClock().sleepFor(10, stop));
}

TEST(Clock, ANudgeEndsASystemNapButNoSleep) {
    StopSignal stop;
    const auto started = std::chrono::steady_clock::now();
    stop.nudge();  // before the nap: kept for it
    // A nap ended by a nudge returns true; the nudge given before the nap is what ends it here.
    EXPECT_TRUE(systemClock().napFor(60'000, stop));
    std::thread nudger([&] {
        std::this_thread::sleep_for(20ms);
        stop.nudge();
    });
    // A nudge from another thread also ends a nap that is already under way.
    EXPECT_TRUE(systemClock().napFor(60'000, stop));
    nudger.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);

    stop.nudge();
    const auto sleeping = std::chrono::steady_clock::now();
    // A pending nudge does not cut a sleep short: sleepFor still waits the full 50 ms and returns
    // true.
    EXPECT_TRUE(systemClock().sleepFor(50, stop));
    EXPECT_GE(std::chrono::steady_clock::now() - sleeping, 50ms);

    stop.request();
    // A requested stop ends a nap with false, just as it ends a sleep.
    EXPECT_FALSE(systemClock().napFor(60'000, stop));
}

TEST(Clock, FakeClockAdvancesInsteadOfWaitingAndLocalTimeRoundTrips) {
    FakeClock clock;
    StopSignal stop;
    const auto before = clock.monotonicMs();
    // Three hours, 10 800 000 ms, pass at once on the fake clock, and its monotonic time moves by
    // exactly that amount.
    EXPECT_TRUE(clock.sleepFor(3 * 60 * 60 * 1000, stop));
    EXPECT_EQ(clock.monotonicMs() - before, 3u * 60 * 60 * 1000);

    const LocalTime noon{2026, 6, 15, 12, 30, 5};
    // Converting the local time to wall seconds and reading it back must give the same fields, so
    // fromLocalTime and localTime agree on the time zone.
    clock.setWallSeconds(fromLocalTime(noon));
    const LocalTime back = clock.localTime();
    EXPECT_EQ(std::tie(back.year, back.month, back.day, back.hour, back.minute, back.second),
              std::tie(noon.year, noon.month, noon.day, noon.hour, noon.minute, noon.second));
}

TEST(StoppableThread, StopsCooperativelyAndJoins) {
    StoppableThread thread;
    std::promise<void> started;
    ASSERT_TRUE(thread.start(
        [&](const StopSignal& stop) {
            started.set_value();
            // Loops until a stop makes sleepFor return false.
            while (systemClock().sleepFor(200, stop)) {
            }
            return 7;
        },
        1'024'000));
    started.get_future().wait();
    // A second start is refused while the first body is still running.
    EXPECT_FALSE(thread.start([](const StopSignal&) { return 0; }));
    thread.stopAndJoin();
    EXPECT_FALSE(thread.running());
    // The body's return value, 7, becomes the exit code once the thread is joined.
    EXPECT_EQ(thread.exitCode(), 7);
}

TEST(StoppableThread, AStopRequestedBeforeTheStartIsKeptForThatRunOnly) {
    StoppableThread thread;
    const auto sawStop = [](const StopSignal& stop) { return stop.requested() ? 1 : 0; };
    struct Case {
        bool stopFirst;
        int exitCode;
    };
    // The cases alternate on one object: a stop requested before a start is seen by that run (exit
    // 1), and the next start without a request sees none (exit 0).
    for (const Case& c : {Case{true, 1}, Case{false, 0}, Case{true, 1}, Case{false, 0}}) {
        if (c.stopFirst) thread.requestStop();
        ASSERT_TRUE(thread.start(sawStop));
        thread.join();
        EXPECT_EQ(thread.exitCode(), c.exitCode) << c.stopFirst;
    }
}

// A stop asked for while no body runs, also after one ended on its own,
// waits for the next start; a stopAndJoin with nothing to stop leaves none.
TEST(StoppableThread, AStopBetweenRunsIsKeptForTheNextRun) {
    StoppableThread thread;
    const auto sawStop = [](const StopSignal& stop) { return stop.requested() ? 1 : 0; };
    ASSERT_TRUE(thread.start(sawStop));
    while (thread.running()) std::this_thread::yield();
    thread.requestStop();  // the run ended on its own, not joined yet
    ASSERT_TRUE(thread.start(sawStop));
    thread.join();
    // The stop requested after the run ended was kept and seen by the next run.
    EXPECT_EQ(thread.exitCode(), 1);

    ASSERT_TRUE(thread.start(sawStop));
    thread.join();
    thread.stopAndJoin();  // nothing runs: nothing is kept
    ASSERT_TRUE(thread.start(sawStop));
    thread.join();
    // Exit 0 shows that the stopAndJoin with nothing running left no stop behind.
    EXPECT_EQ(thread.exitCode(), 0);
}

// Whenever the stop was asked for, stopAndJoin uses it up: a run going then
// stops, the next run does not see it.
TEST(StoppableThread, StopAndJoinLeavesNoStopForALaterRun) {
    const auto sawStop = [](const StopSignal& stop) { return stop.requested() ? 1 : 0; };
    const auto untilStopped = [](const StopSignal& stop) {
        while (systemClock().sleepFor(200, stop)) {
        }
        return 7;
    };
    struct Case {
        const char* name;
        std::function<void(StoppableThread&)> before;
        std::optional<int> exitCodeBefore;  // of the run before, when one ran
    };
    const Case cases[] = {
        {"asked before any run", [](StoppableThread& t) { t.requestStop(); }, std::nullopt},
        {"asked twice before any run",
         [](StoppableThread& t) {
             t.requestStop();
             t.requestStop();
         },
         std::nullopt},
        {"asked after a run ended on its own",
         [&](StoppableThread& t) {
             ASSERT_TRUE(t.start(sawStop));
             while (t.running()) std::this_thread::yield();
             t.requestStop();
         },
         0},
        {"asked while a run went",
         [&](StoppableThread& t) {
             ASSERT_TRUE(t.start(untilStopped));
             t.requestStop();
             // Asked twice while the untilStopped body runs: that run ends with 7, and neither
             // request carries into the next run.
             t.requestStop();
         },
         7},
    };
    // Each case gets a fresh thread, then stopAndJoin, then a run that must see no stop (exit 0),
    // whatever came before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoppableThread thread;
        c.before(thread);
        thread.stopAndJoin();
        if (c.exitCodeBefore) {
            EXPECT_EQ(thread.exitCode(), *c.exitCodeBefore);
        }
        ASSERT_TRUE(thread.start(sawStop));
        thread.join();
        EXPECT_EQ(thread.exitCode(), 0);
    }
}

TEST(StoppableThread, TheBodyRunsWithItsStopAsTheThreadsCurrentOne) {
    StoppableThread thread;
    // No stop is current on the test's own thread, which no StoppableThread started.
    EXPECT_EQ(StopSignal::current(), nullptr);
    thread.start([](const StopSignal& stop) { return StopSignal::current() == &stop ? 1 : 0; });
    // The body returns 1 only when StopSignal::current() on its thread points at the very signal
    // it was handed.
    thread.join();
    EXPECT_EQ(thread.exitCode(), 1);
}

TEST(StoppableThread, AnExceptionStaysInsideTheThread) {
    StoppableThread thread;
    // The exception is caught inside the thread: the exit code becomes -1 and failure() keeps the
    // message.
    thread.start([](const StopSignal&) -> int { throw std::runtime_error("broken body"); });
    thread.join();
    EXPECT_EQ(thread.exitCode(), -1);
    EXPECT_EQ(thread.failure(), "broken body");

    // The same object runs again once the first body ended.
    ASSERT_TRUE(thread.start([](const StopSignal&) { return 3; }));
    thread.join();
    EXPECT_EQ(thread.exitCode(), 3);
    // A new run clears the failure text left by the one before.
    EXPECT_EQ(thread.failure(), "");
}

// What the reaper is handed goes on its own thread, one after another in
// the order it came, however long each takes; handing over never waits, and
// the reaper's end waits for everything.
TEST(Reaper, DestroysWhatItIsHandedOnItsOwnThreadInOrder) {
    struct Gone {
        std::mutex mutex;
        std::vector<int> order;
        std::vector<std::thread::id> threads;
    } gone;
    std::promise<void> release;
    const std::shared_future<void> mayGo = release.get_future().share();
    struct Slow {
        ~Slow() {
            // Bounded: destroyed on the spot, it fails the test, not hangs it.
            mayGo.wait_for(5s);
            std::lock_guard lock(gone.mutex);
            // Recorded under the mutex because the reaper's thread writes these while the test
            // thread reads them.
            gone.order.push_back(id);
            gone.threads.push_back(std::this_thread::get_id());
        }
        int id;
        Gone& gone;
        std::shared_future<void> mayGo;
    };
    {
        Reaper reaper;
        const auto started = std::chrono::steady_clock::now();
        // Each Slow blocks in its destructor until release, so Retire returning within 1 second
        // for all three shows that no destructor ran on the caller's thread.
        for (int id : {1, 2, 3}) reaper.Retire(std::make_unique<Slow>(id, gone, mayGo));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
        {
            std::lock_guard lock(gone.mutex);
            // Nothing has been destroyed yet; every destructor is still waiting on mayGo.
            EXPECT_TRUE(gone.order.empty());
        }
        // Released inside the scope; the reaper's own destruction at the closing brace then waits
        // for all three destructors.
        release.set_value();
    }
    EXPECT_EQ(gone.order, (std::vector<int>{1, 2, 3}));
    // Every destructor ran on a thread other than the test's.
    for (const std::thread::id thread : gone.threads) EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(CodePage, ConvertsBothWaysAndMarksWhatCannotBeHeld) {
    const std::string chinese = "\xD6\xD0\xCE\xC4";  // "中文"
    EXPECT_EQ(utf8ToCp936("中文 ok"), chinese + " ok");
    EXPECT_EQ(cp936ToUtf8(chinese), "中文");
    // A character with no CP936 form becomes a single "?", and its neighbours are kept.
    EXPECT_EQ(utf8ToCp936("a\U0001F600b"), "a?b");
    EXPECT_EQ(utf8ToCp936(""), "");
}

TEST(CodePage, AnInvalidByteBecomesAReplacementAndTheRestIsKept) {
    struct Case {
        std::string cp936;
        std::string utf8;
        std::size_t replaced;
    };
    // Each case gives CP936 input, the expected UTF-8 and how many replacement characters were
    // written; a lead byte followed by a byte that cannot complete it becomes one replacement, and
    // the byte after it is decoded afresh.
    for (const Case& c : std::initializer_list<Case>{
             {"\xD6\xD0\xFF\xCE\xC4,10001", "中\uFFFD文,10001", 1},
             {"\xFF", "\uFFFD", 1},
             {"abc\xD6", "abc\uFFFD", 1},
             // A lead byte without its partner keeps the ASCII byte after it.
             {"\xD6,10001", "\uFFFD,10001", 1},
             {"\xD6\x7F"
              "ab",
              "\uFFFD\x7F"
              "ab",
              1},
             {"\xFF\xFF"
              "zz",
              "\uFFFD\uFFFDzz", 2},
             {"\x80x", "€x", 0},
             {"", "", 0}}) {
        // Set to 99 first, so a conversion that never writes the count fails the check.
        std::size_t replaced = 99;
        EXPECT_EQ(cp936ToUtf8(c.cp936, &replaced), c.utf8) << c.utf8;
        EXPECT_EQ(replaced, c.replaced) << c.utf8;
    }
}

TEST(CodePage, ThreadsConvertAtOnceWithoutTouchingTheLocale) {
    std::vector<std::future<bool>> results;
    for (int i = 0; i < 8; ++i) {
        // Eight threads run 200 round trips each at the same time; any mismatch makes that thread
        // return false.
        results.push_back(std::async(std::launch::async, [] {
            for (int round = 0; round < 200; ++round) {
                if (cp936ToUtf8(utf8ToCp936("中文")) != "中文") return false;
            }
            return true;
        }));
    }
    for (auto& result : results) EXPECT_TRUE(result.get());
    // The global locale is still "C" after all the conversions.
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

TEST(DataProtection, RoundTripsUnderAPrivateKeyAndRejectsAlteredText) {
    TempDir home;
    // The key lives under this folder; the checks below require mode 0700 for the folder and 0600
    // for the key file.
    const DataProtection protection(home / "kuvo");
    const std::string digest = "0123456789abcdef0123456789abcdef";
    const std::string sealed = protection.protect(digest);
    ASSERT_TRUE(DataProtection::isProtected(sealed));
    // The sealed text must not contain the digest in the clear.
    EXPECT_EQ(sealed.find(digest), std::string::npos);
    EXPECT_EQ(protection.unprotect(sealed), digest);
    EXPECT_EQ(modeOf(protection.keyFile()), 0600u);
    EXPECT_EQ(modeOf(home / "kuvo"), 0700u);

    std::string altered = sealed;
    // Changing the character 40 from the end (a '0' becomes '1', anything else becomes '0') must
    // make unprotect refuse the text.
    altered[altered.size() - 40] = altered[altered.size() - 40] == '0' ? '1' : '0';
    EXPECT_EQ(protection.unprotect(altered), std::nullopt);
    // Text that was never sealed is refused, not passed through.
    EXPECT_EQ(protection.unprotect(digest), std::nullopt);
    // A protection over another folder has its own key and cannot open this text.
    EXPECT_EQ(DataProtection(home / "other-user").unprotect(sealed), std::nullopt);
}

TEST(DataProtection, AMissingOrDamagedKeyIsReportedAndNeverReplaced) {
    TempDir home;
    const DataProtection protection(home / "kuvo");
    const std::string sealed = protection.protect("0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(DataProtection::isProtected(sealed));
    EXPECT_EQ(protection.keyProblem(), "");
    struct Case {
        std::optional<std::string> keyContent;  // none: no key file
        const char* problem;
    };
    // No key file, an empty one, a short one, and one of 33 bytes: each must be reported with its
    // reason and the key file's path.
    for (const Case& c : {Case{std::nullopt, "不存在"}, Case{"", "是空的"}, Case{"short", "已损坏"},
                          Case{std::string(33, 'k'), "已损坏"}}) {
        // Removed each round, so only the current case decides whether a key file exists.
        std::filesystem::remove(protection.keyFile());
        if (c.keyContent) std::ofstream(protection.keyFile()) << *c.keyContent;
        EXPECT_NE(protection.keyProblem().find(c.problem), std::string::npos)
            << protection.keyProblem();
        EXPECT_NE(protection.keyProblem().find(protection.keyFile().string()), std::string::npos);
        // Reading never makes a key: a key made now could never open what
        // was stored before.
        EXPECT_EQ(protection.unprotect(sealed), std::nullopt);
        EXPECT_EQ(std::filesystem::exists(protection.keyFile()), c.keyContent.has_value());
        if (c.keyContent) {
            // With a damaged key, protect yields an empty string, and the key file's bytes are
            // then checked to be unchanged.
            EXPECT_EQ(protection.protect("secret"), "");
            std::ifstream in(protection.keyFile(), std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), *c.keyContent);
        }
    }
}

TEST(AtomicFile, AFileMovedAsideNeverReplacesAnother) {
    TempDir dir;
    const auto read = [](const std::filesystem::path& file) {
        std::string content;
        readWholeFile(file, content);
        return content;
    };
    std::ofstream(dir / "aside") << "first";
    std::string error;
    // "aside" is taken, so the first move lands on aside-2 and the second on aside-3, while the
    // original aside keeps "first".
    for (const char* expected : {"aside-2", "aside-3"}) {
        std::ofstream(dir / "file") << expected;
        const auto moved = moveToUnusedName(dir / "file", (dir / "aside").string(), error);
        ASSERT_TRUE(moved) << error;
        EXPECT_EQ(*moved, dir / expected);
        EXPECT_EQ(read(*moved), expected);
        EXPECT_FALSE(std::filesystem::exists(dir / "file"));
    }
    EXPECT_EQ(read(dir / "aside"), "first");

    // Moving a file that does not exist fails with an error that names it.
    EXPECT_FALSE(moveToUnusedName(dir / "missing", (dir / "gone").string(), error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST(UserProfileStore, KeepsValuesPerKeyInAPrivateFile) {
    TempDir home;
    UserProfileStore store(home / "kuvo" / "profile");
    EXPECT_FALSE(store.keyExists("Software\\Kuvo"));
    ASSERT_TRUE(store.writeValue("Software\\Kuvo", "Window", "100,200"));
    ASSERT_TRUE(store.writeValue("Software\\Kuvo", "Name", "a=b"));
    // A second store opened at the same path already sees the key, so the writes were in the file
    // when writeValue returned.
    EXPECT_TRUE(UserProfileStore(home / "kuvo" / "profile").keyExists("Software\\Kuvo"));
    EXPECT_EQ(store.readValue("Software\\Kuvo", "Window"), "100,200");
    EXPECT_EQ(store.readValue("Software\\Kuvo", "Name"), "a=b");
    EXPECT_EQ(store.readValue("Software\\Kuvo", "Missing"), std::nullopt);
    // A value that holds a newline is refused.
    EXPECT_FALSE(store.writeValue("Software\\Kuvo", "Bad", "two\nlines"));
    EXPECT_EQ(modeOf(home / "kuvo" / "profile"), 0600u);
}

TEST(InstallationSettings, DefaultsUnlessTheFileSaysOtherwise) {
    TempDir folder;
    // A missing file yields every default, among them a 120-second HTTP deadline and an empty
    // update key.
    const auto defaults = InstallationSettings::load(folder / "missing.ini");
    EXPECT_EQ(defaults.roomLoginPort, 9000);
    EXPECT_EQ(defaults.roomPolicyPort, 843);
    EXPECT_EQ(defaults.gameDataPort, 80);
    EXPECT_EQ(defaults.updatePublicKey, "");
    EXPECT_EQ(defaults.httpExchangeDeadline, std::chrono::seconds(120));

    // Valid entries override the defaults; login_port "notaport" and policy_port 70000, beyond the
    // 65535 port range, are ignored, so 9000 and 843 remain.
    std::ofstream(folder / "kuvo.ini") << "[game]\ndata_host = 127.0.0.1\ndata_port = 8081\n"
                                          "[login]\ncheck_host = 127.0.0.1:9001\n"
                                          "[room]\nlogin_port = notaport\npolicy_port = 70000\n"
                                          "[update]\nhost = 127.0.0.1:9002\npublic_key = abcd\n"
                                          "[http]\nexchange_deadline = 5\n";
    const auto settings = InstallationSettings::load(folder / "kuvo.ini");
    EXPECT_EQ(settings.gameDataPort, 8081);
    EXPECT_EQ(settings.loginCheckHost, "127.0.0.1:9001");
    // A field the file does not set keeps its default.
    EXPECT_EQ(settings.loginHost, defaults.loginHost);
    EXPECT_EQ(settings.roomLoginPort, 9000);
    EXPECT_EQ(settings.roomPolicyPort, 843);
    EXPECT_EQ(settings.updateHost, "127.0.0.1:9002");
    EXPECT_EQ(settings.updatePublicKey, "abcd");
    EXPECT_EQ(settings.httpExchangeDeadline, std::chrono::seconds(5));
}

TEST(Signature, VerifiesOnlyTheSignedBytesUnderTheRightKey) {
    const auto maker = generateSigningKeyPair();
    const auto stranger = generateSigningKeyPair();
    // A public key of 64 characters.
    ASSERT_EQ(maker.publicKeyHex.size(), 64u);
    const std::string archive = std::string("PK\x03\x04", 4) + " archive";
    const std::string signature = signMessage(maker.privateKey, archive);
    EXPECT_TRUE(verifySignature(maker.publicKeyHex, archive, signature));
    // One appended byte, another key, an empty key, or a signature one character short all fail.
    EXPECT_FALSE(verifySignature(maker.publicKeyHex, archive + "x", signature));
    EXPECT_FALSE(verifySignature(stranger.publicKeyHex, archive, signature));
    EXPECT_FALSE(verifySignature("", archive, signature));
    EXPECT_FALSE(verifySignature(maker.publicKeyHex, archive, signature.substr(1)));
}

// A child process makes a static object that tells when it is destroyed,
// then a guard, then a second such object and an exit handler that tells
// when it runs; it writes unflushed output and exits with 3, while the guard
// lives or after it went, calling exit() as a library loaded at run time
// would, through the dynamic linker. What it wrote to its output, and how it
// ended.
std::pair<std::string, int> exitOfChild(bool guarded) {
    int output[2];
    if (pipe(output) != 0) return {};
    // Nothing of ours buffered goes along into the child.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        // From here on, the child's standard output goes into the pipe the parent reads.
        dup2(output[1], STDOUT_FILENO);
        struct TellsWhenDestroyed {
            const char* name;
            ~TellsWhenDestroyed() { std::fputs(name, stdout); }
        };
        static TellsWhenDestroyed madeBefore{" before"};
        // madeBefore is constructed before the guard and madeAfter after it; static destructors
        // and atexit handlers run in reverse order of registration, which gives "handler after
        // before" when exit runs normally.
        std::optional<ExitEndsAtOnce> guard(std::in_place);
        static TellsWhenDestroyed madeAfter{" after"};
        std::atexit([] { std::fputs(" handler", stdout); });
        // Unguarded runs drop the guard before exiting, so the guard changes how exit behaves only
        // while it lives.
        if (!guarded) guard.reset();
        std::fputs("written", stdout);
        const auto libraryExit = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "exit"));
        // The child goes no further than this call; exit ends it with status 3.
        libraryExit(3);
    }
    // Closing the parent's write end lets read reach end of file once the child's copy closes when
    // it exits.
    close(output[1]);
    std::string written;
    char buffer[64];
    // Reads until end of file; a read error also ends the loop.
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
        written.append(buffer, got);
    close(output[0]);
    int status = 0;
    // The raw status is returned for the caller to decode with WIFEXITED and WEXITSTATUS.
    waitpid(child, &status, 0);
    return {written, status};
}

TEST(ExitEndsAtOnce, WhileOneLivesExitRunsNoHandlerButKeepsItsStatusAndOutput) {
    const auto [atOnce, atOnceStatus] = exitOfChild(true);
    // With the guard alive only "written" arrives: no static destructor or atexit handler ran, yet
    // the buffered output still reached the pipe.
    EXPECT_EQ(atOnce, "written");
    EXPECT_TRUE(WIFEXITED(atOnceStatus) && WEXITSTATUS(atOnceStatus) == 3) << atOnceStatus;
    // Without one, every handler runs, newest first.
    const auto [usual, usualStatus] = exitOfChild(false);
    EXPECT_EQ(usual, "written handler after before");
    EXPECT_TRUE(WIFEXITED(usualStatus) && WEXITSTATUS(usualStatus) == 3) << usualStatus;
}

// Waits for the program's end through its descriptor, at most five seconds.
std::optional<bool> endOf(ChildProgram& program) {
    pollfd watch{program.endDescriptor(), POLLIN, 0};
    // The descriptor becomes readable when the program ends, and Ended then tells whether it
    // succeeded; no event within 5000 ms gives nullopt.
    if (poll(&watch, 1, 5000) != 1) return std::nullopt;
    return program.Ended();
}

TEST(ChildProgram, TellsHowItEndedThroughItsDescriptor) {
    const struct {
        const char* script;
        bool succeeded;
    } cases[] = {
        {"exit 0", true},
        {"exit 3", false},
        {"kill -9 $$", false},
        // Its input is not ours, and none of our signal settings reach it
        // (a shell cannot undo a signal ignored when it started).
        {"read line || exit 0; exit 5", true},
        {"kill -PIPE $$; exit 0", false},
    };
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    // SIGPIPE is ignored in this process during the loop, so the "kill -PIPE" case ends the shell
    // only if the child gets the default disposition back.
    sigaction(SIGPIPE, &ignore, &before);
    // Our input holds a line for whoever reads it.
    int lines[2];
    ASSERT_EQ(pipe(lines), 0);
    ASSERT_EQ(write(lines[1], "line\n", 5), 5);
    close(lines[1]);
    const int ourInput = dup(STDIN_FILENO);
    // Our standard input now holds "line"; the read case exits 0 only if the child's input is not
    // this pipe.
    dup2(lines[0], STDIN_FILENO);
    close(lines[0]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        std::unique_ptr<ChildProgram> program = ChildProgram::Start("/bin/sh", {"-c", c.script});
        ASSERT_NE(program, nullptr);
        ASSERT_GE(program->endDescriptor(), 0);
        EXPECT_EQ(endOf(*program), c.succeeded);
        // Ended keeps giving the same answer after the end has been seen.
        EXPECT_EQ(program->Ended(), c.succeeded);
    }
    // Standard input and the SIGPIPE disposition are restored, so later tests see the process as
    // it was.
    dup2(ourInput, STDIN_FILENO);
    close(ourInput);
    sigaction(SIGPIPE, &before, nullptr);
}

// A file and a socket of ours, open across exec, stay ours: the program has
// its input, our output and error, nothing else. Without a descriptor to
// watch, its end is still learnt by asking.
TEST(ChildProgram, HoldsOnlyItsInputOutputAndError) {
    TempDir dir;
    const int file = open((dir / "ours").c_str(), O_WRONLY | O_CREAT, 0600);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(file, 0);
    ASSERT_GE(socket, 0);
    // The program lists its descriptors; 3 is the folder it reads them from.
    const std::filesystem::path listed = dir / "listed";
    std::unique_ptr<ChildProgram> program = ChildProgram::Start(
        "/bin/sh", {"-c", "exec ls /proc/self/fd > \"$1\"", "sh", listed.string()},
        [](pid_t) { return -1; });
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->endDescriptor(), -1);
    std::optional<bool> ended;
    // Asks Ended up to 100 times, 50 ms apart (five seconds in all), until it has an answer.
    for (int i = 0; i < 100 && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = program->Ended();
    }
    EXPECT_EQ(ended, true);
    std::ifstream in(listed);
    std::vector<std::string> descriptors{std::istream_iterator<std::string>(in), {}};
    // Only 0 to 3: the file and socket opened above did not reach the child.
    EXPECT_EQ(descriptors, (std::vector<std::string>{"0", "1", "2", "3"}));
    close(file);
    close(socket);
}

TEST(ChildProgram, OneThatCannotRunIsNotStarted) {
    TempDir dir;
    const std::filesystem::path badInterpreter = dir / "opener";
    // A script whose interpreter does not exist; Start must return null rather than a program.
    std::ofstream(badInterpreter) << "#!/no/such/shell\nexit 0\n";
    std::filesystem::permissions(badInterpreter, std::filesystem::perms::owner_all);
    for (const std::string& path : {(dir / "missing").string(), badInterpreter.string()})
        EXPECT_EQ(ChildProgram::Start(path, {}), nullptr) << path;
}

// Our handle goes, the program runs on in a session of its own.
TEST(ChildProgram, OutlivesItsHandle) {
    TempDir dir;
    const std::filesystem::path done = dir / "done";
    std::unique_ptr<ChildProgram> program =
        ChildProgram::Start("/bin/sh", {"-c", "sleep 0.3; echo $$ > \"$1\"", "sh", done.string()});
    ASSERT_NE(program, nullptr);
    // Still in its 0.3-second sleep, the program has no result yet.
    EXPECT_FALSE(program->Ended().has_value());
    // Dropping the handle does not end the child: it still writes its pid to done afterwards.
    program.reset();
    std::string pid;
    for (int i = 0; i < 100 && pid.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream(done) >> pid;
    }
    ASSERT_FALSE(pid.empty());
    // getsid equal to the pid means the child leads a session of its own.
    EXPECT_EQ(getsid(std::stoi(pid)), std::stoi(pid));
}

}  // namespace
