/*
 * Tests the update flow against an in-process HTTP server. One part is a version check that reads
 * a JSON description into a VersionInfo. The other is a download job that fetches a zip archive
 * and its signature, verifies the signature and unpacks the archive over a temporary working
 * directory. Before each test, the fixture starts the server and seeds the directory with a single
 * "kuvo" file holding "old program". The host signs with the private half of a freshly generated
 * key pair, and job() hands out the public half. Most failure tests check the same rule: after any
 * refusal, the directory listing and the old file are exactly as before. A few tests replace the
 * server with a raw peer that writes hand-framed replies or trickles bytes, to reach the stop
 * signal, the ceiling and the deadline.
 */
#include <Poco/NumberFormatter.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/signature.h"
#include "platform/stop_signal.h"
#include "platform/stoppable_thread.h"
#include "services/update_download.h"
#include "services/version_info.h"
#include "sim/local_http_server.h"
#include "sim/update_host.h"
#include "sim/zip_writer.h"
#include "tests/support/platform_doubles.h"
#include "tests/support/raw_http_peer.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads in binary mode so that payloads such as the bytes 0 and 1 compare exactly, with no newline
// translation.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class UpdateTest : public ::testing::Test {
  protected:
    // Seeding "kuvo" here lets every test tell a replaced program from an untouched one by its
    // content.
    void SetUp() override {
        server.start();
        std::ofstream(work / "kuvo") << "old program";
    }
    // The update host's handlers must not outlive it.
    ~UpdateTest() override { server.stop(); }

    // Points the job at the host's archive URL, with the fixture's public key and working
    // directory. The three short timeouts make a failing download end a test quickly.
    UpdateDownloadJob job() const {
        return {host.archiveUrl(), keys.publicKeyHex, work.path(), {500ms, 500ms, 500ms}};
    }

    // Lists folders as well as files, so an archive with "data/tables.bin" yields both "data" and
    // "data/tables.bin". Sorting makes the comparison independent of directory order. The iterator
    // does not follow directory symlinks by default, so a symlinked folder shows up as one entry
    // and its target's contents are not listed.
    std::vector<std::string> filesOf(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            names.push_back(fs::relative(entry.path(), folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Members are built in declaration order: the host takes the server and keys.privateKey, so
    // both must come before it.
    sim::LocalHttpServer server;
    SigningKeyPair keys = generateSigningKeyPair();
    sim::UpdateHost host{server, keys.privateKey};
    TempDir work;
    StopSignal stop;
    VersionInfo record;
    std::mutex recordLock;
};

TEST_F(UpdateTest, OnlyANewerVersionIsAnnounced) {
    int announced = 0;
    // Version 40 is not announced while 41 is, so a default record's starting version is at least
    // 40 and below 41.
    host.publish(40, "archive");
    EXPECT_EQ(
        UpdateCheckThreadProc(record, recordLock, server.hostAndPort(), {}, [&] { ++announced; }),
        0);
    EXPECT_EQ(announced, 0);

    // The third argument ends up in record.force. updateSize 7 is the length of the seven-byte
    // body "archive".
    host.publish(41, "archive", 1);
    EXPECT_EQ(
        UpdateCheckThreadProc(record, recordLock, server.hostAndPort(), {}, [&] { ++announced; }),
        0);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(record.version, 41);
    EXPECT_EQ(record.force, 1);
    EXPECT_EQ(record.updateUrl, host.archiveUrl());
    EXPECT_EQ(record.updateSize, 7u);
}

TEST_F(UpdateTest, AnUnusableDescriptionFailsAndNoAnswerKeepsTheRecord) {
    host.publish(41, "archive");
    ASSERT_EQ(record.CheckUpdate(server.hostAndPort()), 0);
    // Each body is refused and leaves the version at 41: text that is not JSON, a JSON array, an
    // object with only a version, and a full object whose version is a string.
    for (const char* description : {"not json", "[41]", R"({"version": 42})",
                                    R"({"version": "new", "update_url": "", "force": 0,
            "update_size": 1, "doExit": 0, "exitURL": "", "updateway": 0})"}) {
        host.setDescription(description);
        EXPECT_NE(record.CheckUpdate(server.hostAndPort()), 0) << description;
        EXPECT_EQ(record.version, 41) << description;
    }
    // Parsing is lenient about the other fields' types. The string "1" is accepted for force, the
    // number 7 becomes the exit URL "7", and the unknown "other" key is ignored.
    host.setDescription(R"({"version": 43, "update_url": "u", "force": "1", "update_size": 9,
                            "doExit": 5, "exitURL": 7, "updateway": 1, "other": []})");
    EXPECT_EQ(record.CheckUpdate(server.hostAndPort()), 0);
    EXPECT_EQ(record.version, 43);
    EXPECT_EQ(record.exitUrl, "7");

    // A failed fetch is not a thread failure: the procedure still returns 0, and the record keeps
    // the last good description.
    server.setFaultMode(sim::FaultMode::Status500);
    EXPECT_EQ(UpdateCheckThreadProc(record, recordLock, server.hostAndPort(), {}, {}), 0);
    EXPECT_EQ(record.version, 43);
}

TEST_F(UpdateTest, AGoodArchiveReplacesTheProgramThenTheProcessEnds) {
    // The second entry holds a NUL byte, to show that entry data is written as raw bytes.
    host.publish(41, sim::makeZipArchive(
                         {{"kuvo", "new program"}, {"data/tables.bin", std::string("\0\1", 2)}}));
    ScriptedMessageBox messages;
    RecordingProcessEnder ender;
    EXPECT_EQ(UpdateDownloadThreadProc(job(), stop, messages, ender), 0);

    EXPECT_EQ(readFile(work / "kuvo"), "new program");
    EXPECT_EQ(readFile(work / "data" / "tables.bin"), std::string("\0\1", 2));
    // Exactly these three entries remain, so nothing else (temporary files, for instance) is left
    // behind after a successful install.
    EXPECT_EQ(filesOf(work.path()), (std::vector<std::string>{"data", "data/tables.bin", "kuvo"}));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].caption, "更新成功！");
    EXPECT_EQ(messages.shown()[0].text, "更新成功！请重新打开新版本的\"LumidorWendrel\"！");
    // After a successful install the process is ended with code 0, and only after the success
    // message has been shown.
    EXPECT_EQ(ender.exitCode, 0);
}

TEST_F(UpdateTest, WithoutAValidSignatureNothingChanges) {
    const std::string archive = sim::makeZipArchive({{"kuvo", "tampered"}});
    const auto stranger = generateSigningKeyPair();
    // Three ways to fail: no signature at all, 64 bytes of junk, and a genuine signature made with
    // a different key.
    for (const std::string& signature :
         {std::string(), std::string(64, 'x'), signMessage(stranger.privateKey, archive)}) {
        host.publish(41, archive);
        host.setSignature(signature);
        EXPECT_EQ(InstallUpdate(job(), stop), UpdateOutcome::BadSignature);
    }
    host.publish(41, archive);
    // A job with no public key also refuses the archive rather than skipping the check.
    UpdateDownloadJob unkeyed = job();
    unkeyed.publicKeyHex.clear();
    EXPECT_EQ(InstallUpdate(unkeyed, stop), UpdateOutcome::BadSignature);

    ScriptedMessageBox messages;
    RecordingProcessEnder ender;
    host.setSignature("bad");
    // The thread procedure returns -1 on refusal, shows one failure message and never ends the
    // process.
    EXPECT_EQ(UpdateDownloadThreadProc(job(), stop, messages, ender), -1);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, "更新失败！程序文件没有改变，请登陆官网手动下载最新版本！");
    EXPECT_FALSE(ender.exitCode.has_value());
    EXPECT_EQ(filesOf(work.path()), std::vector<std::string>{"kuvo"});
    EXPECT_EQ(readFile(work / "kuvo"), "old program");
}

TEST_F(UpdateTest, AnyEntryThatWouldLeaveTheWorkingDirectoryRefusesTheWholeArchive) {
    TempDir outside;
    // The symlink is listed in "before", and the last escaping entry tries to write through it
    // into another folder.
    fs::create_directory_symlink(outside.path(), work / "linked");
    const auto before = filesOf(work.path());
    // The five escapes are: a parent step, an absolute path, a path that climbs out through a
    // subfolder, a symlink entry (third field true) aimed at "/etc", and a file placed through the
    // existing symlinked folder.
    for (const sim::ZipEntry& escaping :
         {sim::ZipEntry{"../escaped.txt", "x"}, sim::ZipEntry{"/tmp/absolute.txt", "x"},
          sim::ZipEntry{"deep/../../escaped2.txt", "x"}, sim::ZipEntry{"shortcut", "/etc", true},
          sim::ZipEntry{"linked/through.txt", "x"}}) {
        // Good entries on either side of the refused one.
        host.publish(
            41, sim::makeZipArchive({{"added/new.txt", "new"}, escaping, {"kuvo", "new program"}}));
        std::vector<std::string> refused;
        // Only the escaping name is reported; the good entries on either side of it are neither
        // listed nor written.
        EXPECT_EQ(InstallUpdate(job(), stop, &refused), UpdateOutcome::Refused) << escaping.name;
        EXPECT_EQ(refused, std::vector<std::string>{escaping.name});

        ScriptedMessageBox messages;
        RecordingProcessEnder ender;
        EXPECT_EQ(UpdateDownloadThreadProc(job(), stop, messages, ender), -1) << escaping.name;
        ASSERT_EQ(messages.shown().size(), 1u) << escaping.name;
        EXPECT_EQ(messages.shown()[0].caption, "更新失败！");
        EXPECT_EQ(messages.shown()[0].text,
                  "更新失败！程序文件没有改变，请登陆官网手动下载最新版本！");
        EXPECT_FALSE(ender.exitCode.has_value());

        EXPECT_EQ(filesOf(work.path()), before) << escaping.name;
        EXPECT_EQ(readFile(work / "kuvo"), "old program") << escaping.name;
        // The outside folder stays empty, which shows that no entry was written through the
        // symlink.
        EXPECT_TRUE(fs::is_empty(outside.path())) << escaping.name;
        EXPECT_FALSE(fs::exists(work.path().parent_path() / "escaped.txt"));
    }
}

TEST_F(UpdateTest, TheStatedSizeIsOnlyShownWhileTheCeilingStillHolds) {
    const std::string archive = sim::makeZipArchive({{"kuvo", "new program"}});
    host.publish(41, archive);
    const std::string url = host.archiveUrl();
    // Stated sizes below and above the real size all install, so update_size from the description
    // is informational and does not limit the download; only archiveCeiling does.
    for (const std::uint64_t stated :
         {std::uint64_t{1}, std::uint64_t{archive.size() - 1}, std::uint64_t{archive.size() + 1}}) {
        host.setDescription(R"({"version": 41, "update_url": ")" + url +
                            R"(", "force": 0, "update_size": )" + std::to_string(stated) +
                            R"(, "doExit": 0, "exitURL": "", "updateway": 0})");
        ASSERT_EQ(record.CheckUpdate(server.hostAndPort()), 0);
        EXPECT_EQ(record.updateSize, stated);
        UpdateDownloadJob fromRecord = job();
        fromRecord.updateUrl = record.updateUrl;
        EXPECT_EQ(InstallUpdate(fromRecord, stop), UpdateOutcome::Installed) << stated;
    }

    UpdateDownloadJob capped = job();
    capped.archiveCeiling = archive.size() - 1;
    // Restores the old program, because the loop above replaced it.
    std::ofstream(work / "kuvo") << "old program";
    // A ceiling one byte below the archive's size is enough to fail the download. For example, a
    // 120-byte archive with a ceiling of 119 is refused before anything is unpacked.
    EXPECT_EQ(InstallUpdate(capped, stop), UpdateOutcome::DownloadFailed);
    EXPECT_EQ(readFile(work / "kuvo"), "old program");
}

TEST_F(UpdateTest, BrokenArchivesChangeNothing) {
    const std::string archive = sim::makeZipArchive({{"kuvo", "new program"}});

    // The body starts with the zip signature bytes, so it reaches archive parsing and fails there
    // as BadArchive rather than earlier.
    host.publish(41, "PK but not a zip archive");
    EXPECT_EQ(InstallUpdate(job(), stop), UpdateOutcome::BadArchive);

    // A stop requested before the call is seen at once: nothing is unpacked. The fixture's signal
    // stays requested for the rest of this test only.
    stop.request();
    host.publish(41, archive);
    EXPECT_EQ(InstallUpdate(job(), stop), UpdateOutcome::Stopped);
    EXPECT_EQ(filesOf(work.path()), std::vector<std::string>{"kuvo"});
    EXPECT_EQ(readFile(work / "kuvo"), "old program");
}

TEST_F(UpdateTest, AStopEndsATricklingDownloadAtOnce) {
    const std::string archive = sim::makeZipArchive({{"kuvo", "new program"}});
    // Promises 1000 bytes, then sends one byte every 500 ms until a send fails or the pause is cut
    // short.
    const auto trickle = [](RawHttpPeer::Link& link) {
        link.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
        while (link.send("x") && link.pause(500ms)) {
        }
    };
    const auto whole = [&](RawHttpPeer::Link& link) {
        link.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(archive.size()) +
                  "\r\n\r\n" + archive);
    };
    struct Case {
        const char* name;
        RawHttpPeer::Responder archive;
        RawHttpPeer::Responder signature;
        int trickling;  // the connection that trickles, from 1
    };
    for (const Case& c : {Case{"the archive trickles", trickle, whole, 1},
                          Case{"its signature trickles", whole, trickle, 2}}) {
        std::atomic<int> connections{0};
        // The first connection serves the archive and the second its signature, so the archive is
        // fetched first.
        RawHttpPeer peer(
            [&](RawHttpPeer::Link& link) { (connections++ == 0 ? c.archive : c.signature)(link); });
        UpdateDownloadJob slow = job();
        slow.updateUrl = peer.url("/kuvo.zip");
        // All timeouts are far longer than the 2 s bound below, so only the stop can end the
        // download in time.
        slow.timeouts = {30s, 30s, 30s, 120s};
        // Starts at Installed, so a thread that never stored an outcome would fail the Stopped
        // check.
        std::atomic<UpdateOutcome> outcome{UpdateOutcome::Installed};
        StoppableThread download;
        download.start([&](const StopSignal& stop) {
            outcome = InstallUpdate(slow, stop);
            return 0;
        });
        // Waits up to 500 × 10 ms = 5 s for the trickling connection to open.
        for (int waited = 0; connections < c.trickling && waited < 500; ++waited)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(connections, c.trickling) << c.name;
        std::this_thread::sleep_for(700ms);  // a byte or two has come
        const auto asked = std::chrono::steady_clock::now();
        download.stopAndJoin();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s) << c.name;
        EXPECT_EQ(outcome, UpdateOutcome::Stopped) << c.name;
    }
    EXPECT_EQ(filesOf(work.path()), std::vector<std::string>{"kuvo"});
}

// The archive and its signature come by plain GETs: no browser headers and
// no cookie, not even one the archive's reply set; the ceiling and the
// exchange deadline hold as for every request.
TEST_F(UpdateTest, TheDownloadIsAPlainGetHeldToItsCeilingAndDeadline) {
    const std::string archive = sim::makeZipArchive({{"kuvo", "new program"}});
    host.publish(41, archive);
    // Replaces the host's archive handler with one that also sets a cookie, to check that the
    // cookie is not sent back.
    server.handle("/kuvo/update.zip", [&](const sim::HttpExchange&, sim::HttpReply& reply) {
        reply.body = archive;
        reply.cookies.emplace_back("session", "archive");
    });
    UpdateDownloadJob capped = job();
    capped.archiveCeiling = archive.size() - 1;
    EXPECT_EQ(InstallUpdate(capped, stop), UpdateOutcome::DownloadFailed);
    EXPECT_EQ(readFile(work / "kuvo"), "old program");
    capped.archiveCeiling = archive.size();
    EXPECT_EQ(InstallUpdate(capped, stop), UpdateOutcome::Installed);

    const auto requests = server.receivedRequests();
    // Three requests: the capped attempt fetched only the archive and stopped there, without
    // fetching its signature. The second attempt fetched the archive, then the signature.
    ASSERT_EQ(requests.size(), 3u);
    const char* const paths[] = {"/kuvo/update.zip", "/kuvo/update.zip", "/kuvo/update.zip.sig"};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].method, "GET");
        EXPECT_EQ(requests[i].path, paths[i]);
        std::vector<std::string> names;
        for (const auto& header : requests[i].headers) names.push_back(header.first);
        EXPECT_EQ(names, std::vector<std::string>{"Host"}) << paths[i];
    }

    RawHttpPeer trickling([](RawHttpPeer::Link& link) {
        link.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
        while (link.send("x") && link.pause(100ms)) {
        }
    });
    UpdateDownloadJob slow = job();
    slow.updateUrl = trickling.url("/kuvo.zip");
    // At one byte per 100 ms, the promised 1000 bytes would take about 100 s. The 1 s deadline for
    // the whole exchange ends the download well before that.
    slow.timeouts = {30s, 30s, 30s, 1s};
    EXPECT_EQ(InstallUpdate(slow, stop), UpdateOutcome::DownloadFailed);
}

TEST_F(UpdateTest, AnArchiveCutShortOrBadlyFramedIsRefused) {
    const std::string archive = sim::makeZipArchive({{"kuvo", "new program"}});
    const std::string half = archive.substr(0, archive.size() / 2);
    const std::string size = std::to_string(archive.size());
    const std::string hex = Poco::NumberFormatter::formatHex(archive.size());
    struct Case {
        const char* name;
        std::string reply;
    };
    // Covers bodies shorter than Content-Length, a chunk cut off, a missing zero-size last chunk,
    // a chunk size that is not hex, and an unframed body read up to the close.
    const Case cases[] = {
        {"shorter than its length",
         "HTTP/1.1 200 OK\r\nContent-Length: " + size + "\r\n\r\n" + half},
        {"a chunk cut short",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + hex + "\r\n" + half},
        {"no last chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + hex + "\r\n" + archive + "\r\n"},
        {"a malformed chunk size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + archive + "\r\n0\r\n\r\n"},
        {"past the ceiling up to the close", "HTTP/1.1 200 OK\r\n\r\n" + archive + archive},
    };
    for (const Case& c : cases) {
        RawHttpPeer peer([&](RawHttpPeer::Link& link) { link.send(c.reply); });
        UpdateDownloadJob cut = job();
        cut.updateUrl = peer.url("/kuvo.zip");
        // With an N-byte archive the ceiling is 1.5·N. A whole archive fits, so each refusal comes
        // from framing. The unframed case sends 2·N bytes and goes past the ceiling.
        cut.archiveCeiling = archive.size() + archive.size() / 2;
        EXPECT_EQ(InstallUpdate(cut, stop), UpdateOutcome::DownloadFailed) << c.name;
    }
    EXPECT_EQ(filesOf(work.path()), std::vector<std::string>{"kuvo"});
    EXPECT_EQ(readFile(work / "kuvo"), "old program");
}

TEST_F(UpdateTest, AZip64EndRecordStatingMoreThanTheArchiveHoldsIsRefused) {
    const std::string archive = sim::makeZipArchive({{"kuvo", "new program"}});
    // The Zip64 end-of-central-directory signature, followed either by an eight-byte length claim
    // far larger than the data or by a claim cut to three bytes.
    const std::string record("PK\x06\x06", 4);
    for (const std::string& claim : {std::string(8, '\x06'), std::string(3, '\x06')}) {
        // Calls the unpacker directly on bytes, skipping download and signature. The record is
        // placed both before and after the real archive.
        EXPECT_EQ(UnpackUpdateArchive(record + claim + archive, work.path(), stop),
                  UpdateOutcome::BadArchive);
        EXPECT_EQ(UnpackUpdateArchive(archive + record + claim, work.path(), stop),
                  UpdateOutcome::BadArchive);
    }
    EXPECT_EQ(filesOf(work.path()), std::vector<std::string>{"kuvo"});
    EXPECT_EQ(readFile(work / "kuvo"), "old program");
}

TEST_F(UpdateTest, FilesKeepTheirPermissionsAndEmptyFoldersAreMade) {
    // umask can only be read by setting it, so it is set to 0 and then restored at once.
    const mode_t umask = ::umask(0);
    ::umask(umask);
    struct Case {
        const char* name;
        std::uint32_t permissions;
    };
    const std::vector<Case> cases{
        {"kuvo", 0755}, {"bin/helper", 0700}, {"data/tables.bin", 0644}, {"readonly.txt", 0444}};
    // Names ending in "/" are folder entries with no data.
    std::vector<sim::ZipEntry> entries{{"logs/", ""}, {"data/cache/", ""}};
    // Each file's content is its own name. The fourth field carries the mode stored in the
    // archive.
    for (const Case& c : cases) entries.push_back({c.name, c.name, false, c.permissions});
    host.publish(41, sim::makeZipArchive(entries));
    ASSERT_EQ(InstallUpdate(job(), stop), UpdateOutcome::Installed);

    for (const Case& c : cases) {
        struct stat info {};
        ASSERT_EQ(::stat((work / c.name).c_str(), &info), 0) << c.name;
        // The stored mode is filtered by the process umask. For example, 0644 under umask 022
        // stays 0644, but under umask 077 it becomes 0600.
        EXPECT_EQ(info.st_mode & 0777, c.permissions & ~umask) << c.name;
        EXPECT_EQ(readFile(work / c.name), c.name);
    }
    for (const char* folder : {"logs", "data/cache"}) {
        EXPECT_TRUE(fs::is_directory(work / folder)) << folder;
        EXPECT_TRUE(fs::is_empty(work / folder)) << folder;
    }
}

TEST_F(UpdateTest, WhenAFileCannotBePutInPlaceTheFolderStaysAsItWas) {
    // Entries are placed in name order, so "added/" and "kuvo" are in place
    // before the last entry meets what is in its way.
    struct Case {
        const char* obstacle;  // made in the working directory: "x/" a folder
        sim::ZipEntry entry;
    };
    for (const Case& c :
         {Case{"zlib/", {"zlib", "a file where a folder is"}},
          Case{"zz", {"zz/inner.txt", "below a file"}}, Case{"zfolder", {"zfolder/", ""}}}) {
        // Empties the working directory each round, so an earlier round's obstacle cannot affect
        // this one.
        for (const auto& entry : fs::directory_iterator(work.path())) fs::remove_all(entry);
        std::ofstream(work / "kuvo") << "old program";
        const std::string obstacle = c.obstacle;
        if (obstacle.ends_with('/')) {
            fs::create_directory(work / obstacle);
            std::ofstream(work / obstacle / "keep.txt") << "kept";
        } else {
            std::ofstream(work / obstacle) << "kept";
        }
        const auto before = filesOf(work.path());
        host.publish(
            41, sim::makeZipArchive({{"added/new.txt", "new"}, {"kuvo", "new program"}, c.entry}));

        ScriptedMessageBox messages;
        RecordingProcessEnder ender;
        // Placement fails only after "added/new.txt" and "kuvo" are in place, so the unchanged
        // listing shows that both were undone.
        EXPECT_EQ(UpdateDownloadThreadProc(job(), stop, messages, ender), -1) << obstacle;
        EXPECT_EQ(filesOf(work.path()), before) << obstacle;
        EXPECT_EQ(readFile(work / "kuvo"), "old program") << obstacle;
        ASSERT_EQ(messages.shown().size(), 1u) << obstacle;
        EXPECT_EQ(messages.shown()[0].caption, "更新失败！");
        EXPECT_FALSE(ender.exitCode.has_value());
        // A direct install of the same archive reports NotInstalled, which is distinct from
        // Refused, the outcome for archives turned away before placing.
        EXPECT_EQ(InstallUpdate(job(), stop), UpdateOutcome::NotInstalled) << obstacle;
    }
}

TEST_F(UpdateTest, ADescriptionMayStartWithAByteOrderMark) {
    const std::string description =
        R"({"version": 42, "update_url": "u", "force": 0, "update_size": 9, "doExit": 0, )"
        R"("exitURL": "", "updateway": 0})";
    struct Case {
        std::string body;
        bool accepted;
    };
    // Exactly one byte order mark is skipped. A partial mark or two marks make the body invalid
    // JSON.
    for (const Case& c : {Case{description, true}, Case{"\xEF\xBB\xBF" + description, true},
                          Case{"\xEF\xBB" + description, false},
                          Case{"\xEF\xBB\xBF\xEF\xBB\xBF" + description, false}}) {
        VersionInfo parsed;
        EXPECT_EQ(ParseVersionDescription(c.body, parsed), c.accepted) << c.body;
        // A refused parse leaves the record at its default version, so parsing never half-fills a
        // VersionInfo.
        EXPECT_EQ(parsed.version, c.accepted ? 42 : kProgramVersion) << c.body;
    }
}

}  // namespace
