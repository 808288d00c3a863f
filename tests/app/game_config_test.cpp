/*
 * Tests CGameConfig against a real XML file in a temporary directory. The tests cover defaults on
 * load, the save format and file mode, account order and duplicate elements, password storage
 * keyed by the user directory, CP936 text, setting aside an unreadable file, a save killed
 * halfway, and saves from several threads. Each test reads back through a new CGameConfig over the
 * same path, as a later run of the program would.
 */
#include "app/game_config.h"

#include <Poco/Util/XMLConfiguration.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/code_page.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary mode so that any CR bytes stay visible to the checks.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class GameConfigTest : public ::testing::Test {
  protected:
    fs::path file() const { return dir / "config.xml"; }
    // The second path is the user directory; the password test shows that a different one yields a
    // key that cannot open the stored value.
    CGameConfig fresh() const { return CGameConfig(file(), dir / "user"); }
    void write(const std::string& text) const { std::ofstream(file()) << text; }
    Poco::AutoPtr<Poco::Util::XMLConfiguration> savedDocument() const {
        // Parses the saved file with Poco so that tests can query attributes by path, such as
        // users.user[0][@id], instead of matching text.
        return new Poco::Util::XMLConfiguration(file().string());
    }

    TempDir dir;
};

TEST_F(GameConfigTest, WithoutAFileTheFirstSaveWritesEveryAttributeInOrder) {
    CGameConfig config = fresh();
    config.Load();
    EXPECT_TRUE(config.GetUsers().empty());
    // GetUser creates an account on first use and returns the same pointer afterwards, with its
    // fields at their defaults.
    UserConfig* user = config.GetUser("12345");
    EXPECT_EQ(user, config.GetUser("12345"));
    EXPECT_EQ(user->id, "12345");
    EXPECT_EQ(user->maxUpStock, 4);
    EXPECT_EQ(user->canDrinkWine, 65535);
    EXPECT_EQ(user->autoVisitFriend, 0);
    config.GetDefault()->id = "12345";
    ASSERT_TRUE(config.Save()) << config.LastProblem();

    struct stat info {};
    ::stat(file().c_str(), &info);
    // A freshly created file must be readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string text = readFile(file());
    // The file must have no XML declaration and no CR bytes.
    EXPECT_EQ(text.find("<?xml"), std::string::npos);
    EXPECT_EQ(text.find("\r"), std::string::npos);
    EXPECT_NE(text.find("<default id=\"12345\""), std::string::npos);
    const auto saved = savedDocument();
    // Every attribute in userAttributes must be written, even when it holds its default value.
    for (const auto& attribute : userAttributes())
        EXPECT_TRUE(saved->has(std::string("users.user[0][@") + attribute.name + "]"))
            << attribute.name;

    CGameConfig reloaded = fresh();
    reloaded.Load();
    EXPECT_EQ(reloaded.GetDefault()->id, "12345");
    ASSERT_EQ(reloaded.GetUsers().size(), 1u);
    EXPECT_EQ(reloaded.GetUser("12345")->minMixing, 60);
}

TEST_F(GameConfigTest, MissingOrUnusableAttributesTakeTheirDefaultsAndOddValuesSurvive) {
    write(
        "<config><users>"
        "<user id=\"1\" maxUpStock=\"20\" minHp=\"many\" autoVisitFriend=\"1\"/>"
        "</users></config>");
    CGameConfig config = fresh();
    config.Load();
    const UserConfig* user = config.GetUser("1");
    EXPECT_EQ(user->maxUpStock, 20);
    // "many" cannot be parsed, so the attribute takes its default of 5.
    EXPECT_EQ(user->minHp, 5);
    EXPECT_EQ(user->canDrinkWine, 65535);
    EXPECT_EQ(user->autoVisitFriend, 1);
    ASSERT_TRUE(config.Save());
    // The value 20 is written back as it was read.
    EXPECT_NE(readFile(file()).find("maxUpStock=\"20\""), std::string::npos);
}

TEST_F(GameConfigTest, AccountsAreSavedInByteOrderAndASurplusElementStays) {
    write(
        "<config><users>"
        "<user id=\"99\" minHp=\"1\"/>"
        "<user id=\"99\" minHp=\"2\" extra=\"kept\"/>"
        "</users></config>");
    CGameConfig config = fresh();
    config.Load();
    // Two elements with the same id make one account, and the later element's values win.
    ASSERT_EQ(config.GetUsers().size(), 1u);
    EXPECT_EQ(config.GetUser("99")->minHp, 2);
    ASSERT_TRUE(config.Save());
    auto saved = savedDocument();
    EXPECT_EQ(saved->getString("users.user[0][@id]"), "99");
    EXPECT_EQ(saved->getString("users.user[0][@minHp]"), "2");
    // The surplus element is written back with its extra attribute and without any default
    // attributes, such as autoPlant.
    EXPECT_EQ(saved->getString("users.user[1][@id]"), "99");
    EXPECT_EQ(saved->getString("users.user[1][@extra]"), "kept");
    EXPECT_FALSE(saved->has("users.user[1][@autoPlant]"));

    // "100" sorts before "99".
    config.GetUser("100");
    ASSERT_TRUE(config.Save());
    saved = savedDocument();
    // Ids are compared byte by byte, '1' before '9'. The surplus element for 99 still follows its
    // account.
    EXPECT_EQ(saved->getString("users.user[0][@id]"), "100");
    EXPECT_EQ(saved->getString("users.user[1][@id]"), "99");
    EXPECT_EQ(saved->getString("users.user[1][@extra]"), "kept");
}

TEST_F(GameConfigTest, PasswordDigestsAreStoredProtectedAndPlainDigestsStillRead) {
    const std::string digest = "0123456789abcdef0123456789abcdef";
    write("<config><default id=\"5\" pwd=\"" + digest + "\"/><users><user id=\"5\" pwd=\"" +
          digest + "\"/></users></config>");
    CGameConfig config = fresh();
    config.Load();
    EXPECT_EQ(config.GetDefault()->pwd, digest);
    EXPECT_EQ(config.GetUser("5")->pwd, digest);
    ASSERT_TRUE(config.Save());
    const std::string text = readFile(file());
    // The digest never appears in clear text; it is written with a "protected:" prefix. A plain
    // digest in the file is still accepted on load.
    EXPECT_EQ(text.find(digest), std::string::npos);
    EXPECT_NE(text.find("pwd=\"protected:"), std::string::npos);

    CGameConfig reloaded = fresh();
    reloaded.Load();
    EXPECT_EQ(reloaded.GetDefault()->pwd, digest);
    EXPECT_EQ(reloaded.GetUser("5")->pwd, digest);

    // Another user's key cannot open it.
    CGameConfig stranger(file(), dir / "other-user");
    stranger.Load();
    EXPECT_EQ(stranger.GetUser("5")->pwd, "");
}

TEST_F(GameConfigTest, ChineseTextSurvivesASaveAndALoad) {
    // The value is held in memory as CP936, written to the file as UTF-8, and converted back on
    // load.
    const std::string whitelist = utf8ToCp936("中文,10001");
    {
        CGameConfig config = fresh();
        config.Load();
        config.GetUser("1")->valReportVmp = whitelist;
        ASSERT_TRUE(config.Save());
    }
    EXPECT_NE(readFile(file()).find("中文,10001"), std::string::npos);
    CGameConfig reloaded = fresh();
    reloaded.Load();
    EXPECT_EQ(reloaded.GetUser("1")->valReportVmp, whitelist);
}

TEST_F(GameConfigTest, AnUnreadableFileIsKeptAsideNotOverwritten) {
    const std::string broken = "<config><users><user id=\"1\"";
    write(broken);
    CGameConfig config = fresh();
    config.Load();
    EXPECT_TRUE(config.GetUsers().empty());
    EXPECT_NE(config.LastProblem().find("unreadable"), std::string::npos);
    // The unreadable file is moved aside under a "config.xml.unreadable-" name, and LastProblem
    // mentions "unreadable".
    EXPECT_FALSE(fs::exists(file()));

    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename().string().starts_with("config.xml.unreadable-"))
            aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), broken);
    config.GetUser("2");
    ASSERT_TRUE(config.Save());
    // A later save writes a new config.xml and leaves the set-aside copy untouched.
    EXPECT_EQ(readFile(aside[0]), broken);
}

TEST_F(GameConfigTest, ASaveKilledHalfwayLeavesTheOldFile) {
    {
        CGameConfig config = fresh();
        config.Load();
        config.GetUser("1");
        ASSERT_TRUE(config.Save());
    }
    const std::string before = readFile(file());
    // The old file must stay under the child's 2048-byte limit, so only the larger new file trips
    // it.
    ASSERT_LT(before.size(), 2048u);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The new file outgrows the size limit while it is written: the
        // kernel kills the process in the middle of the save.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{2048, 2048};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CGameConfig config = fresh();
        config.Load();
        for (const char* qq : {"2", "3", "4", "5", "6"}) config.GetUser(qq);
        config.Save();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // If the child ended through _exit(0), the save would have finished under the limit and the
    // test would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

    // The old file must be byte-identical and load without a problem.
    EXPECT_EQ(readFile(file()), before);
    CGameConfig survivor = fresh();
    survivor.Load();
    EXPECT_EQ(survivor.GetUsers().size(), 1u);
    EXPECT_TRUE(survivor.LastProblem().empty());
}

TEST_F(GameConfigTest, SavesFromSeveralThreadsNeverInterleave) {
    CGameConfig config = fresh();
    config.Load();
    for (const char* qq : {"1", "2", "3", "4"}) config.GetUser(qq);
    std::vector<std::thread> workers;
    for (const char* qq : {"1", "2", "3", "4"}) {
        workers.emplace_back([&config, qq] {
            for (int round = 0; round < 20; ++round) {
                {
                    // The lock covers only the edit. Save is called outside it, so concurrent Save
                    // calls must serialize on their own.
                    auto lock = config.Lock();
                    config.GetUser(qq)->hadVisitFrd += std::to_string(round) + ",";
                }
                config.Save();
            }
        });
    }
    for (auto& worker : workers) worker.join();
    CGameConfig reloaded = fresh();
    reloaded.Load();
    EXPECT_TRUE(reloaded.LastProblem().empty());
    // Each thread's last edit comes before its own last Save, and every later Save carries that
    // edit too. If saves never interleave, the file therefore ends with user 3's final list.
    // Repeated saves must also leave a .bak file.
    EXPECT_EQ(reloaded.GetUser("3")->hadVisitFrd, config.GetUser("3")->hadVisitFrd);
    EXPECT_TRUE(fs::exists(dir / "config.xml.bak"));
}

}  // namespace
