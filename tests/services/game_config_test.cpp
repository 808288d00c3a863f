/*
 * Tests the settings file kept by CGameConfig: what Load reads, defaults and tolerates, how Save
 * orders, protects and writes accounts, and how unreadable, oversized or half-written files are
 * handled. Each test gets its own temporary directory through the fixture. The settings file sits
 * at the top of that directory, and a separate directory, passed as the second constructor
 * argument, holds the password key file data-protection.key. kUserAttributes is a separate copy of
 * the attribute list, and the written names, order, defaults and fields are all checked against
 * it.
 */
#include "services/game_config.h"

#include <Poco/Util/XMLConfiguration.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <variant>

#include "platform/code_page.h"
#include "services/config_file.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so encodings and line endings are compared exactly.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps only the permission bits, so the result compares directly with values such as 0600.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// The attributes of a `user` element as the settings file defines them,
// written out here on their own so that a changed default, a misspelt name
// or two attributes in swapped places show up against the code's list.
enum Kind { Number, Text };
// One attribute: its name in the file, whether it holds a number or text, the member it maps to,
// and its default as the file writes it; the variant holds the int32 member pointer exactly when
// kind is Number, which a test checks.
struct AttributeRow {
    const char* name;
    Kind kind;
    std::variant<std::int32_t UserConfig::*, std::string UserConfig::*> field;
    const char* defaultValue;
};
// Rows follow the order of attributes on a written user element; row 0 is the account id and row 1
// the password, which the field loops leave out since the id is the account key and a set password
// is stored protected.
const std::vector<AttributeRow> kUserAttributes{
    {"id", Text, &UserConfig::id, ""},
    {"pwd", Text, &UserConfig::pwd, ""},
    {"autoMixingWine", Number, &UserConfig::autoMixingWine, "1"},
    {"autoUpStock", Number, &UserConfig::autoUpStock, "1"},
    {"autoUnlockWine", Number, &UserConfig::autoUnlockWine, "1"},
    {"autoUpWineGlass", Number, &UserConfig::autoUpWineGlass, "1"},
    {"autoCollectStar", Number, &UserConfig::autoCollectStar, "1"},
    {"autoVisitFriend", Number, &UserConfig::autoVisitFriend, "0"},
    {"autoCommercialMoney", Number, &UserConfig::autoCommercialMoney, "1"},
    {"maxUpStock", Number, &UserConfig::maxUpStock, "4"},
    {"minMixing", Number, &UserConfig::minMixing, "60"},
    {"minHp", Number, &UserConfig::minHp, "5"},
    {"autoHireFriend", Number, &UserConfig::autoHireFriend, "1"},
    {"autoVampKill", Number, &UserConfig::autoVampKill, "1"},
    {"autoGetWard", Number, &UserConfig::autoGetWard, "1"},
    {"autoGetVmpExp", Number, &UserConfig::autoGetVmpExp, "1"},
    {"autoUpWineLv", Number, &UserConfig::autoUpWineLv, "0"},
    {"clickLargeStar", Number, &UserConfig::clickLargeStar, "0"},
    {"clickGuest0", Number, &UserConfig::clickGuest0, "1"},
    {"clickGuest1", Number, &UserConfig::clickGuest1, "0"},
    {"clickGuest2", Number, &UserConfig::clickGuest2, "0"},
    {"clickGuest3", Number, &UserConfig::clickGuest3, "0"},
    {"clickGuest4", Number, &UserConfig::clickGuest4, "0"},
    {"autoHireNPC", Number, &UserConfig::autoHireNPC, "0"},
    {"lastVisitFrd", Number, &UserConfig::lastVisitFrd, "0"},
    {"hadVisitFrd", Text, &UserConfig::hadVisitFrd, ""},
    {"autoCheckVmp", Number, &UserConfig::autoCheckVmp, "1"},
    {"autoAddFriend", Number, &UserConfig::autoAddFriend, "1"},
    {"autoAcceptFriend", Number, &UserConfig::autoAcceptFriend, "1"},
    {"autoBuyWine", Number, &UserConfig::autoBuyWine, "1"},
    {"autoGreat", Number, &UserConfig::autoGreat, "1"},
    {"autoAcceptDance", Number, &UserConfig::autoAcceptDance, "1"},
    {"autoEnterParty", Number, &UserConfig::autoEnterParty, "1"},
    {"canDrinkWine", Number, &UserConfig::canDrinkWine, "65535"},
    {"autoSrvGuest", Number, &UserConfig::autoSrvGuest, "1"},
    {"autoSrvOrder", Number, &UserConfig::autoSrvOrder, "1"},
    {"autoSrvMoneyFresh", Number, &UserConfig::autoSrvMoneyFresh, "1"},
    {"autoDelFriend", Number, &UserConfig::autoDelFriend, "1"},
    {"autoReportVmp", Number, &UserConfig::autoReportVmp, "1"},
    {"valDelFriendComf", Number, &UserConfig::valDelFriendComf, "100"},
    {"valReportVmp", Text, &UserConfig::valReportVmp, ""},
    {"valCheckVmp", Text, &UserConfig::valCheckVmp, ""},
    {"listReportVmp", Text, &UserConfig::listReportVmp, ""},
    {"autoPlant", Number, &UserConfig::autoPlant, "1"},
    {"autoPlant2", Number, &UserConfig::autoPlant2, "1"},
    {"autoHarvest", Number, &UserConfig::autoHarvest, "1"},
    {"autoWater", Number, &UserConfig::autoWater, "1"},
    {"autoBuySeed", Number, &UserConfig::autoBuySeed, "1"},
    {"valBuySeed", Number, &UserConfig::valBuySeed, "2"},
    {"valDearFrd", Number, &UserConfig::valDearFrd, "1"},
    {"autoVipBlue", Number, &UserConfig::autoVipBlue, "0"},
    {"autoVipYellow", Number, &UserConfig::autoVipYellow, "0"},
    {"autoVipQQ", Number, &UserConfig::autoVipQQ, "0"},
    {"autoVipQP", Number, &UserConfig::autoVipQP, "0"},
    {"autoVipGreen", Number, &UserConfig::autoVipGreen, "0"},
    {"autoGetXCGift", Number, &UserConfig::autoGetXCGift, "1"},
};

// Name and value of every attribute of the first `user` element, in the
// order of the file.
std::vector<std::pair<std::string, std::string>> firstUserElement(const std::string& text) {
    // Only the first self-closing user element is read: it runs from "<user " to the next "/>".
    const std::size_t begin = text.find("<user ");
    const std::size_t end = text.find("/>", begin);
    const std::string element = text.substr(begin, end - begin);
    // Captures each name="value" pair with a double-quoted value; the value is kept as written,
    // without decoding entities.
    static const std::regex kAttribute(R"re(([A-Za-z0-9]+)="([^"]*)")re");
    std::vector<std::pair<std::string, std::string>> attributes;
    for (auto it = std::sregex_iterator(element.begin(), element.end(), kAttribute);
         it != std::sregex_iterator(); ++it)
        attributes.emplace_back((*it)[1], (*it)[2]);
    return attributes;
}

// Each test starts from an empty temporary directory held in dir; fresh() builds a new, not yet
// loaded CGameConfig over the same paths, so a second instance sees only what was saved.
class GameConfigTest : public ::testing::Test {
  protected:
    fs::path file() const { return dir / "config.xml"; }
    CGameConfig fresh() const { return CGameConfig(file(), dir / "user"); }
    void write(const std::string& text) const { std::ofstream(file()) << text; }
    Poco::AutoPtr<Poco::Util::XMLConfiguration> savedDocument() const {
        // Parses the saved file with Poco, whose keys such as users.user[0][@id] are paths below
        // the root element.
        return new Poco::Util::XMLConfiguration(file().string());
    }

    TempDir dir;
};

TEST_F(GameConfigTest, WithoutAFileTheFirstSaveWritesEveryAttributeInOrder) {
    // With no file, Load leaves no accounts, and GetUser creates one with every default, handing
    // back the same object for the same id.
    CGameConfig config = fresh();
    config.Load();
    EXPECT_TRUE(config.GetUsers().empty());
    UserConfig* user = config.GetUser("12345");
    EXPECT_EQ(user, config.GetUser("12345"));
    EXPECT_EQ(user->id, "12345");
    EXPECT_EQ(user->maxUpStock, 4);
    EXPECT_EQ(user->canDrinkWine, 65535);
    EXPECT_EQ(user->autoVisitFriend, 0);
    config.GetDefault()->id = "12345";
    ASSERT_TRUE(config.Save()) << config.LastProblem();

    // The new file must be readable and writable by its owner only, carry no XML declaration and
    // no carriage returns, and name every attribute of the code's list on the first user element.
    struct stat info {};
    ::stat(file().c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string text = readFile(file());
    EXPECT_EQ(text.find("<?xml"), std::string::npos);
    EXPECT_EQ(text.find("\r"), std::string::npos);
    EXPECT_NE(text.find("<default id=\"12345\""), std::string::npos);
    const auto saved = savedDocument();
    for (const auto& attribute : userAttributes())
        EXPECT_TRUE(saved->has(std::string("users.user[0][@") + attribute.name + "]"))
            << attribute.name;

    // A second instance over the same paths sees the default id and exactly the one account.
    CGameConfig reloaded = fresh();
    reloaded.Load();
    EXPECT_EQ(reloaded.GetDefault()->id, "12345");
    ASSERT_EQ(reloaded.GetUsers().size(), 1u);
    EXPECT_EQ(reloaded.GetUser("12345")->minMixing, 60);
}

TEST_F(GameConfigTest, MissingOrUnusableAttributesTakeTheirDefaultsAndOddValuesSurvive) {
    write(
        "<config><users>"
        "<user id=\"1\" maxUpStock=\"20\" minHp=\"many\" autoVisitFriend=\"1\" "
        "minMixing=\"0x20\"/>"
        "</users></config>");
    // A value that does not parse as a number, here minHp="many", falls back to its default 5,
    // while hex "0x20" reads as 32 and 20 is kept as given through a save.
    CGameConfig config = fresh();
    config.Load();
    const UserConfig* user = config.GetUser("1");
    EXPECT_EQ(user->maxUpStock, 20);
    EXPECT_EQ(user->minHp, 5);
    EXPECT_EQ(user->canDrinkWine, 65535);
    EXPECT_EQ(user->autoVisitFriend, 1);
    EXPECT_EQ(user->minMixing, 32);
    ASSERT_TRUE(config.Save());
    EXPECT_NE(readFile(file()).find("maxUpStock=\"20\""), std::string::npos);
}

TEST_F(GameConfigTest, AccountsAreSavedInByteOrderAndASurplusElementStays) {
    write(
        "<config><users>"
        "<user id=\"99\" minHp=\"1\"/>"
        "<user id=\"99\" minHp=\"2\" extra=\"kept\"/>"
        "</users></config>");
    // Two elements with the same id make one account, and the later element's values win (minHp
    // 2).
    CGameConfig config = fresh();
    config.Load();
    ASSERT_EQ(config.GetUsers().size(), 1u);
    EXPECT_EQ(config.GetUser("99")->minHp, 2);
    // Save writes the account into the first element and leaves the second as it was: its extra
    // attribute is kept and no defaults are added to it.
    ASSERT_TRUE(config.Save());
    auto saved = savedDocument();
    EXPECT_EQ(saved->getString("users.user[0][@id]"), "99");
    EXPECT_EQ(saved->getString("users.user[0][@minHp]"), "2");
    EXPECT_EQ(saved->getString("users.user[1][@id]"), "99");
    EXPECT_EQ(saved->getString("users.user[1][@extra]"), "kept");
    EXPECT_FALSE(saved->has("users.user[1][@autoPlant]"));

    // "100" sorts before "99".
    config.GetUser("100");
    // The new id is written first because ids sort by bytes: '1' is below '9', so "100" precedes
    // "99", and the surplus element still follows.
    ASSERT_TRUE(config.Save());
    saved = savedDocument();
    EXPECT_EQ(saved->getString("users.user[0][@id]"), "100");
    EXPECT_EQ(saved->getString("users.user[1][@id]"), "99");
    EXPECT_EQ(saved->getString("users.user[1][@extra]"), "kept");
}

TEST_F(GameConfigTest, PasswordDigestsAreStoredProtectedAndPlainDigestsStillRead) {
    const std::string digest = "0123456789abcdef0123456789abcdef";
    write("<config><default id=\"5\" pwd=\"" + digest + "\"/><users><user id=\"5\" pwd=\"" +
          digest + "\"/></users></config>");
    // A 32-character digest stored in the clear is read as is; after Save the file holds it only
    // behind a protected: prefix, and a reload with the same key directory gets it back.
    CGameConfig config = fresh();
    config.Load();
    EXPECT_EQ(config.GetDefault()->pwd, digest);
    EXPECT_EQ(config.GetUser("5")->pwd, digest);
    ASSERT_TRUE(config.Save());
    const std::string text = readFile(file());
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

// A record holds any text; the file keeps what code page 936 can, and a
// file loaded and saved again stays the same, byte for byte.
TEST_F(GameConfigTest, TextsAreHeldWholeAndSavedAsCodePage936CanHoldThem) {
    struct Case {
        std::string held;
        std::string saved;
    };
    // The emoji has no place in code page 936 and the lone 0xFF byte is not valid UTF-8, so each
    // is saved as one '?', while the record in memory keeps the held text after Save.
    for (const Case& c :
         {Case{"中文,10001", "中文,10001"}, Case{"中文\U0001F37A,10001", "中文?,10001"},
          Case{"中文\xFF,10001", "中文?,10001"}}) {
        SCOPED_TRACE(c.saved);
        CGameConfig config = fresh();
        config.Load();
        config.GetUser("1")->valReportVmp = c.held;
        ASSERT_TRUE(config.Save());
        EXPECT_EQ(config.GetUser("1")->valReportVmp, c.held);
        const std::string text = readFile(file());
        EXPECT_NE(text.find("valReportVmp=\"" + c.saved + "\""), std::string::npos) << text;

        CGameConfig reloaded = fresh();
        reloaded.Load();
        EXPECT_EQ(reloaded.GetUser("1")->valReportVmp, c.saved);
        // Saving the reloaded text again must give identical bytes, so the '?' replacement is
        // stable.
        ASSERT_TRUE(reloaded.Save());
        EXPECT_EQ(readFile(file()), text);
    }
}

TEST_F(GameConfigTest, EveryUnreadableFileIsKeptAsideUnderANameOfItsOwn) {
    // Set aside within the same second, as a restart right away does.
    const std::vector<std::string> broken{"<config><users><user id=\"1\"", "<config><a>",
                                          "not xml"};
    // Each broken text is loaded in turn: Load must move it away, leave no settings file and
    // report the problem text.
    for (const std::string& text : broken) {
        write(text);
        CGameConfig config = fresh();
        config.Load();
        EXPECT_TRUE(config.GetUsers().empty());
        EXPECT_NE(config.LastProblem().find("无法使用"), std::string::npos);
        EXPECT_FALSE(fs::exists(file()));
    }

    // The set-aside files must hold the three texts exactly, one file each; contents are sorted so
    // the order of the names does not matter.
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename().string().starts_with("config.xml.unreadable-"))
            aside.push_back(readFile(entry.path()));
    }
    std::sort(aside.begin(), aside.end());
    std::vector<std::string> expected = broken;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(aside, expected);

    // Loading without a file and saving a new account must leave the three set-aside files in
    // place.
    CGameConfig config = fresh();
    config.Load();
    config.GetUser("2");
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(std::count_if(fs::directory_iterator(dir.path()), fs::directory_iterator(),
                            [](const fs::directory_entry& entry) {
                                return entry.path().filename().string().starts_with(
                                    "config.xml.unreadable-");
                            }),
              3);
}

TEST_F(GameConfigTest, PasswordsThatDoNotOpenAreReportedInOneLine) {
    const std::string digest = "0123456789abcdef0123456789abcdef";
    {
        CGameConfig config = fresh();
        config.Load();
        config.GetDefault()->id = "100";
        config.GetDefault()->pwd = digest;
        // Twelve accounts, 100 to 111, plus the default entry give 13 passwords stored under the
        // key that is removed next.
        for (int qq = 100; qq < 112; ++qq) config.GetUser(std::to_string(qq))->pwd = digest;
        ASSERT_TRUE(config.Save());
    }
    fs::remove(dir / "user" / "data-protection.key");
    CGameConfig config = fresh();
    config.Load();
    const std::string problem = config.LastProblem();
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    EXPECT_NE(problem.find("不存在"), std::string::npos) << problem;
    // Only the default entry and the first nine ids are named, 10 in all, followed by the total of
    // 13.
    EXPECT_NE(problem.find("：默认号码、100、101、102、103、104、105、106、107、108 等 13 个"),
              std::string::npos)
        << problem;
}

TEST_F(GameConfigTest, ASaveKilledHalfwayLeavesTheOldFile) {
    {
        CGameConfig config = fresh();
        config.Load();
        config.GetUser("1");
        ASSERT_TRUE(config.Save());
    }
    const std::string before = readFile(file());
    // The saved file must stay under the 2048-byte limit set in the child, so that only the larger
    // new file hits it.
    ASSERT_LT(before.size(), 2048u);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The new file outgrows the size limit while it is written: the
        // kernel kills the process in the middle of the save.
        std::signal(SIGXFSZ, SIG_DFL);
        // If SIGXFSZ were ignored, the write would fail with EFBIG instead of ending the process,
        // and the check on the signal below would fail.
        const rlimit limit{2048, 2048};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CGameConfig config = fresh();
        config.Load();
        // Five more accounts push the new file past the limit.
        for (const char* qq : {"2", "3", "4", "5", "6"}) config.GetUser(qq);
        config.Save();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that returns from Save instead of being killed exits normally, which fails here.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

    // The old file must be intact byte for byte and load cleanly, so Save must not write over it
    // in place.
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
    // Each of four threads appends its own round numbers to its own account under config.Lock(),
    // then saves outside the lock, for 80 saves in all racing one another.
    for (const char* qq : {"1", "2", "3", "4"}) {
        workers.emplace_back([&config, qq] {
            for (int round = 0; round < 20; ++round) {
                {
                    auto lock = config.Lock();
                    config.GetUser(qq)->hadVisitFrd += std::to_string(round) + ",";
                }
                config.Save();
            }
        });
    }
    for (auto& worker : workers) worker.join();
    // A file torn by overlapping saves would report a problem on reload; the last file must also
    // hold every round of account 3, as memory does.
    CGameConfig reloaded = fresh();
    reloaded.Load();
    EXPECT_TRUE(reloaded.LastProblem().empty());
    EXPECT_EQ(reloaded.GetUser("3")->hadVisitFrd, config.GetUser("3")->hadVisitFrd);
    // Saving over an existing file leaves config.xml.bak beside it.
    EXPECT_TRUE(fs::exists(dir / "config.xml.bak"));
}

TEST_F(GameConfigTest, EveryAttributeIsWrittenByNameInOrderWithItsDefault) {
    // 56 rows, so a row added to the code's list but not here, or dropped from it, first shows up
    // as a count mismatch.
    ASSERT_EQ(kUserAttributes.size(), 56u);
    CGameConfig config = fresh();
    config.Load();
    config.GetUser("555");
    ASSERT_TRUE(config.Save()) << config.LastProblem();

    // Each written attribute is checked by position: its name must match the row and its value the
    // row's default, except the id, which is the account key 555.
    const auto written = firstUserElement(readFile(file()));
    ASSERT_EQ(written.size(), kUserAttributes.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        const AttributeRow& row = kUserAttributes[i];
        EXPECT_EQ(written[i].first, row.name) << i;
        EXPECT_EQ(written[i].second, i == 0 ? "555" : row.defaultValue) << row.name;
    }

    // A missing attribute loads as its default.
    write("<config><users><user id=\"7\"/></users></config>");
    // The file now holds an account with only its id, so every row from 2 on must load as its
    // default, with numbers parsed from the default text.
    CGameConfig loaded = fresh();
    loaded.Load();
    const UserConfig* user = loaded.GetUser("7");
    for (std::size_t i = 2; i < kUserAttributes.size(); ++i) {
        const AttributeRow& row = kUserAttributes[i];
        if (row.kind == Kind::Number) {
            EXPECT_EQ(user->*std::get<0>(row.field), std::stoi(row.defaultValue)) << row.name;
        } else {
            EXPECT_EQ(user->*std::get<1>(row.field), row.defaultValue) << row.name;
        }
    }
}

TEST_F(GameConfigTest, EveryAttributeIsReadIntoAndWrittenFromItsOwnField) {
    CGameConfig config = fresh();
    config.Load();
    UserConfig* user = config.GetUser("555");
    // A value of its own per field, so that two fields swapped behind the
    // names show up.
    const auto valueOf = [](std::size_t i) { return std::to_string(1000 + i); };
    // Numbers get 1000 + i and texts get "t" before the same figure: row 2 gets 1002, and
    // hadVisitFrd at row 25 gets t1025.
    for (std::size_t i = 2; i < kUserAttributes.size(); ++i) {
        const AttributeRow& row = kUserAttributes[i];
        // This check guards the std::get calls below, which would throw std::bad_variant_access if
        // a row's kind and member pointer disagreed.
        ASSERT_EQ(row.field.index(), row.kind == Kind::Number ? 0u : 1u) << row.name;
        if (row.kind == Kind::Number) {
            user->*std::get<0>(row.field) = std::stoi(valueOf(i));
        } else {
            user->*std::get<1>(row.field) = "t" + valueOf(i);
        }
    }
    ASSERT_TRUE(config.Save()) << config.LastProblem();

    const auto written = firstUserElement(readFile(file()));
    ASSERT_EQ(written.size(), kUserAttributes.size());
    // Values are compared by position, so a field written under its neighbour's name is caught
    // here.
    for (std::size_t i = 2; i < written.size(); ++i) {
        const AttributeRow& row = kUserAttributes[i];
        EXPECT_EQ(written[i].second, (row.kind == Kind::Text ? "t" : "") + valueOf(i)) << row.name;
    }

    // Reading back into a fresh instance checks the reverse direction, each attribute into its own
    // member.
    CGameConfig reloaded = fresh();
    reloaded.Load();
    const UserConfig* back = reloaded.GetUser("555");
    for (std::size_t i = 2; i < kUserAttributes.size(); ++i) {
        const AttributeRow& row = kUserAttributes[i];
        if (row.kind == Kind::Number) {
            EXPECT_EQ(back->*std::get<0>(row.field), std::stoi(valueOf(i))) << row.name;
        } else {
            EXPECT_EQ(back->*std::get<1>(row.field), "t" + valueOf(i)) << row.name;
        }
    }
}

TEST_F(GameConfigTest, AStoredPasswordThatDoesNotOpenIsKeptAsStoredAndReported) {
    const std::string digest = "0123456789abcdef0123456789abcdef";
    {
        CGameConfig config = fresh();
        config.Load();
        config.GetDefault()->id = "5";
        config.GetDefault()->pwd = digest;
        config.GetUser("5")->pwd = digest;
        ASSERT_TRUE(config.Save());
    }
    // The saved file, both protected values and the working key are kept so that each case starts
    // from them and the key can be put back at the end.
    const std::string stored = readFile(file());
    const std::string storedDefault = savedDocument()->getString("default[@pwd]");
    const std::string storedUser = savedDocument()->getString("users.user[0][@pwd]");
    ASSERT_TRUE(storedDefault.starts_with("protected:"));
    const fs::path keyFile = dir / "user" / "data-protection.key";
    const std::string key = readFile(keyFile);

    struct Case {
        std::optional<std::string> keyContent;  // none: no key file
        const char* reason;
    };
    // Four broken key states, each with the reason the report must name: no key file, an empty
    // one, damaged text, and 32 bytes of 'k' that are not the key.
    for (const Case& c : {Case{std::nullopt, "不存在"}, Case{"", "是空的"},
                          Case{"damaged", "已损坏"}, Case{std::string(32, 'k'), "不符"}}) {
        // Each round restores the stored file, since the previous round's Save rewrote it with
        // minHp 9.
        write(stored);
        fs::remove(keyFile);
        if (c.keyContent) std::ofstream(keyFile) << *c.keyContent;

        CGameConfig config = fresh();
        config.Load();
        EXPECT_EQ(config.GetDefault()->pwd, "");
        EXPECT_EQ(config.GetUser("5")->pwd, "");
        const std::string problem = config.LastProblem();
        EXPECT_NE(problem.find("保存的密码无法解开"), std::string::npos) << problem;
        EXPECT_NE(problem.find("默认号码、5"), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;

        // An unrelated change must save with both protected values copied through unchanged, and
        // the key file neither created nor rewritten.
        config.GetUser("5")->minHp = 9;
        ASSERT_TRUE(config.Save()) << config.LastProblem();
        const auto saved = savedDocument();
        EXPECT_EQ(saved->getString("default[@pwd]"), storedDefault) << c.reason;
        EXPECT_EQ(saved->getString("users.user[0][@pwd]"), storedUser) << c.reason;
        EXPECT_EQ(saved->getInt("users.user[0][@minHp]"), 9);
        EXPECT_EQ(fs::exists(keyFile), c.keyContent.has_value()) << c.reason;
        if (c.keyContent) {
            EXPECT_EQ(readFile(keyFile), *c.keyContent);
        }
    }

    // With its key back, nothing was lost.
    std::ofstream(keyFile, std::ios::binary | std::ios::trunc) << key;
    CGameConfig restored = fresh();
    restored.Load();
    EXPECT_EQ(restored.LastProblem(), "");
    EXPECT_EQ(restored.GetDefault()->pwd, digest);
    EXPECT_EQ(restored.GetUser("5")->pwd, digest);

    // A new password cannot be stored under a damaged key; that is said too.
    std::ofstream(keyFile, std::ios::trunc) << "damaged";
    // The key is damaged only after Load, so Save meets it when protecting account 6's new
    // password; Save still succeeds and leaves the key as it is, and account 5, first by byte
    // order, keeps its stored value.
    restored.GetUser("6")->pwd = digest;
    ASSERT_TRUE(restored.Save());
    EXPECT_NE(restored.LastProblem().find("新密码无法加密"), std::string::npos);
    EXPECT_EQ(readFile(keyFile), "damaged");
    EXPECT_EQ(savedDocument()->getString("users.user[0][@pwd]"), storedUser);
}

TEST_F(GameConfigTest, TheBackupIsAsPrivateAsTheFile) {
    // Whatever mode the old file had, both the saved file and the backup beside it must end up at
    // 0600.
    for (unsigned previous : {0644u, 0666u, 0600u}) {
        write("<config><users><user id=\"1\"/></users></config>");
        ::chmod(file().c_str(), previous);
        CGameConfig config = fresh();
        config.Load();
        ASSERT_TRUE(config.Save()) << config.LastProblem();
        EXPECT_EQ(modeOf(file()), 0600u) << std::oct << previous;
        EXPECT_EQ(modeOf(dir / "config.xml.bak"), 0600u) << std::oct << previous;
    }
}

TEST_F(GameConfigTest, AnOversizedOrTooDeeplyNestedFileIsSetAside) {
    // nested(d) gives an element depth of d; for example, nested(3) is
    // <config><a><a></a></a></config>.
    const auto nested = [](int depth) {
        std::string text = "<config>";
        for (int i = 1; i < depth; ++i) text += "<a>";
        for (int i = 1; i < depth; ++i) text += "</a>";
        return text + "</config>";
    };
    // sized(n) is exactly n bytes long, padded with '1's inside hadVisitFrd; n must be at least
    // the length of head and tail together.
    const auto sized = [](std::size_t size) {
        const std::string head = "<config><users><user id=\"1\" hadVisitFrd=\"";
        const std::string tail = "\"/></users></config>";
        return head + std::string(size - head.size() - tail.size(), '1') + tail;
    };
    struct Case {
        std::string text;
        bool setAside;
        bool saved;  // false: the file would outgrow the ceiling
    };
    // At the depth ceiling a file loads, while one past it, or a depth of 100000, is set aside; a
    // file exactly at the size ceiling loads but cannot be saved once account 2 is added, since
    // that would outgrow the ceiling.
    for (const Case& c :
         {Case{nested(kConfigDepthCeiling), false, true},
          Case{nested(kConfigDepthCeiling + 1), true, true}, Case{nested(100'000), true, true},
          Case{sized(kConfigFileCeiling), false, false},
          Case{sized(kConfigFileCeiling + 1), true, true}}) {
        // Leftover set-aside and backup files are cleared, so each case starts with only the
        // settings file it writes.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with("config.xml.")) fs::remove(entry);
        write(c.text);
        CGameConfig config = fresh();
        config.Load();
        EXPECT_EQ(fs::exists(file()), !c.setAside) << c.text.size();
        EXPECT_EQ(config.LastProblem().find("无法使用") != std::string::npos, c.setAside)
            << config.LastProblem();
        if (c.setAside) {
            EXPECT_TRUE(config.GetUsers().empty());
        }
        // Saving what was loaded must not crash either way, nor write a file
        // that the next start would refuse.
        config.GetUser("2");
        EXPECT_EQ(config.Save(), c.saved) << config.LastProblem();
        // A refused Save must leave the old file untouched.
        if (!c.saved) {
            EXPECT_EQ(readFile(file()), c.text);
        }
    }
}

TEST_F(GameConfigTest, AFileWrittenInCodePage936IsRead) {
    const std::string whitelist = "中文,10001";
    // The body is converted to code page 936 and tried behind each declaration: none, one without
    // encoding, and GBK or GB2312 in either case, with single quotes or a standalone part.
    const std::string body = "<config><default id=\"5\"/><users><user id=\"5\" valReportVmp=\"" +
                             utf8ToCp936(whitelist) + "\" hadVisitFrd=\"" + utf8ToCp936("吸血鬼") +
                             "\"/></users></config>";
    for (const char* declaration :
         {"", "<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"GBK\"?>\n",
          "<?xml version='1.0' encoding='gb2312'?>",
          "<?xml version=\"1.0\" encoding=\"GB2312\" standalone=\"yes\"?>\n"}) {
        write(declaration + body);
        CGameConfig config = fresh();
        config.Load();
        EXPECT_EQ(config.LastProblem(), "") << declaration;
        EXPECT_TRUE(fs::exists(file())) << declaration;
        EXPECT_EQ(config.GetDefault()->id, "5") << declaration;
        EXPECT_EQ(config.GetUser("5")->valReportVmp, whitelist) << declaration;
        ASSERT_TRUE(config.Save());
        // After Save the text is found in the same bytes as the literal written here, and a reload
        // reads the other converted value back too.
        EXPECT_NE(readFile(file()).find("中文,10001"), std::string::npos) << declaration;

        CGameConfig reloaded = fresh();
        reloaded.Load();
        EXPECT_EQ(reloaded.GetUser("5")->hadVisitFrd, "吸血鬼") << declaration;
    }
}

TEST_F(GameConfigTest, ATextWithAnInvalidByteKeepsTheRestWhenReadAndSaved) {
    struct Case {
        std::string written;  // code page 936, one byte broken
        const char* loaded;
    };
    // Each broken byte turns into one '?' and the bytes around it are kept: a 0xFF after valid
    // text, a 0xD6 before a comma, and a 0x81 at the end of the value.
    for (const Case& c :
         {Case{utf8ToCp936("中文") + "\xFF,10001", "中文?,10001"},
          Case{"\xD6,10001,10002", "?,10001,10002"}, Case{"10001,\x81", "10001,?"}}) {
        write(
            "<?xml version=\"1.0\" encoding=\"GBK\"?><config><users><user id=\"1\" valCheckVmp=\"" +
            c.written + "\"/></users></config>");
        CGameConfig config = fresh();
        config.Load();
        EXPECT_EQ(config.GetUser("1")->valCheckVmp, c.loaded);
        // The replacement survives a save and a reload unchanged.
        ASSERT_TRUE(config.Save());
        CGameConfig reloaded = fresh();
        reloaded.Load();
        EXPECT_EQ(reloaded.GetUser("1")->valCheckVmp, c.loaded);
    }
}

}  // namespace
