/*
 * Tests the web login session against a simulated login world on a local server, along with the
 * free functions that parse the reply and build the password value. A session runs in order:
 * SetUin checks the number, Check asks whether a captcha picture is needed and may return a verify
 * code, and Login sends the password value and the code. After a successful login, GetSkey reads
 * the resulting cookie, and TakeHttpClient hands the cookie-holding client onward. The fixture
 * registers three accounts: a plain one, one whose check demands a picture, and one whose login is
 * refused as guarded. It points all four login hosts at the server, so every request can be
 * inspected afterwards.
 */
#include "services/web_login_session.h"

#include <Poco/MD5Engine.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <regex>

#include "http/http_client.h"
#include "platform/code_page.h"
#include "sim/captcha_picture.h"
#include "sim/local_http_server.h"
#include "sim/web_login_world.h"
#include "tests/support/fake_clock.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Poco's digestToHex gives lowercase hex. One test upper-cases it to show that the case of a
// stored digest does not matter.
std::string md5Hex(const std::string& text) {
    Poco::MD5Engine engine;
    engine.update(text);
    return Poco::DigestEngine::digestToHex(engine.digest());
}

class WebLoginSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world.addAccount({"10001", "secret", false, false});
        world.addAccount({"10002", "picture", true, false});
        world.addAccount({"10003", "guarded", false, true});
        server.start();
        settings.loginCheckHost = settings.loginCaptchaHost = settings.loginHost =
            settings.loginImageCacheHost = server.hostAndPort();
    }
    // The world's handlers, and those of a test, must not outlive what they read.
    ~WebLoginSessionTest() override { server.stop(); }

    // Each call gives a new session with no cookies, short timeouts and the fixture's fake clock.
    WebLoginSession session() { return WebLoginSession(settings, {500ms, 500ms, 500ms}, clock); }
    sim::HttpExchange lastRequest() const { return server.receivedRequests().back(); }

    sim::LocalHttpServer server;
    sim::WebLoginWorld world{server};
    InstallationSettings settings;
    FakeClock clock;
};

TEST_F(WebLoginSessionTest, CheckWithoutCaptchaThenLoginWithTheCheckCode) {
    WebLoginSession login = session();
    ASSERT_TRUE(login.SetUin("10001"));
    ASSERT_TRUE(login.Check());
    EXPECT_EQ(login.GetVerifyCode(), "!QAZ");
    // The r parameter is a random fraction with one to five decimals, so only its shape is
    // checked.
    EXPECT_TRUE(std::regex_match(lastRequest().rawQuery,
                                 std::regex(R"(uin=10001&appid=15000101&r=0\.\d{1,5})")));

    const std::string reply = login.Login("10001", "secret", "");
    EXPECT_NE(reply.find("登录成功！"), std::string::npos) << reply;
    EXPECT_EQ(login.GetSkey(), "@sk10001");
    EXPECT_EQ(login.GetPasswordDigest(), md5Hex("secret"));
    const auto sent = lastRequest();
    // The code from the check is sent URL-encoded: "!" becomes "%21".
    EXPECT_NE(sent.rawQuery.find("verifycode=%21QAZ&"), std::string::npos);
    EXPECT_EQ(sent.queryValue("u1"),
              "http://" + server.hostAndPort() + "/qzone/v5/loginsucc.html?para=izone");
    EXPECT_TRUE(sent.rawQuery.ends_with("&action=21-38-12026497&g=1&t=1&dummy="));

    // The account's game session keeps the login's cookies.
    const auto client = login.TakeHttpClient();
    // The client is moved out of the session with its cookies, and skey is among them.
    EXPECT_EQ(client->GetCookie("skey"), "@sk10001");
}

TEST_F(WebLoginSessionTest, CaptchaCodeIsUpperCasedInTheDigestOnlyAndTheCookiesTravel) {
    WebLoginSession login = session();
    login.SetUin("10002");
    // Check returns false when a picture is needed, and it gives no verify code.
    EXPECT_FALSE(login.Check());
    EXPECT_EQ(login.GetVerifyCode(), "");
    const std::string picture = login.GetCaptchaImage();
    // Binary bytes come through whole.
    EXPECT_EQ(picture, sim::CaptchaPicture(sim::WebLoginWorld::kCaptchaCode));
    EXPECT_NE(picture.find('\0'), std::string::npos);

    login.Login("10002", "picture", "kvwx");
    const auto sent = lastRequest();
    // The typed code travels as typed, in lowercase; only the password value uses its upper-case
    // form.
    EXPECT_EQ(sent.queryValue("verifycode"), "kvwx");
    // Cookies set during the check and the picture fetch go out with the login request.
    EXPECT_EQ(sent.cookie("ptvfsession"), "ptvf10002");
    EXPECT_EQ(sent.cookie("verifysession"), "vs10002");
    EXPECT_EQ(login.GetSkey(), "@sk10002");
}

TEST_F(WebLoginSessionTest, AStoredDigestLogsInLikeItsPasswordAndOtherLengthsAreHashed) {
    WebLoginSession login = session();
    login.SetUin("10001");
    login.Check();
    const std::string digest = md5Hex("secret");
    // A 32-character hex password is taken as an already stored digest, whatever its case, and is
    // kept as given.
    login.Login("10001", Poco::toUpper(digest), "");
    EXPECT_EQ(login.GetSkey(), "@sk10001");
    EXPECT_EQ(login.GetPasswordDigest(), Poco::toUpper(digest));

    // Lengths of 31 and 33 are hashed as ordinary passwords, which shows that only 32 characters
    // count as a digest.
    for (const std::string& password : {std::string(31, 'a'), std::string(33, 'a')}) {
        world.addAccount({"10009", password, false, false});
        WebLoginSession other = session();
        other.SetUin("10009");
        other.Check();
        other.Login("10009", password, "");
        EXPECT_EQ(other.GetSkey(), "@sk10009") << password.size();
        EXPECT_EQ(other.GetPasswordDigest(), md5Hex(password));
    }
}

// The platform hashes a typed password in code page 936.
TEST_F(WebLoginSessionTest, ATypedChinesePasswordIsHashedInCodePage936) {
    // The account's password is stored as code page 936 bytes, while Login receives the same text
    // as UTF-8.
    world.addAccount({"10009", utf8ToCp936("密码"), false, false});
    WebLoginSession login = session();
    login.SetUin("10009");
    login.Check();
    login.Login("10009", "密码", "");
    EXPECT_EQ(login.GetSkey(), "@sk10009");
    EXPECT_EQ(login.GetPasswordDigest(), md5Hex(utf8ToCp936("密码")));
}

// The reply reaches the caller in UTF-8 whether the platform answers in
// UTF-8 or in code page 936; nothing is lost on the way.
TEST_F(WebLoginSessionTest, TheReplyIsUtf8WhateverThePlatformSends) {
    const std::string refusal = "您的帐号暂时被冻结\U0001F512";
    const std::string inCodePage = "您的帐号暂时被冻结";
    const struct {
        std::string body;
        std::string message;
    } cases[] = {
        {sim::LoginReplyText("19", "", refusal, ""), refusal},
        {utf8ToCp936(sim::LoginReplyText("19", "", inCodePage, "")), inCodePage},
        {sim::LoginReplyText("19", "", "a\xFF", ""), "a\uFFFD"},
    };
    for (const auto& c : cases) {
        // Replaces the world's login handler, so this reply comes back whatever is sent.
        server.handle("/login", [&](const sim::HttpExchange&, sim::HttpReply& reply) {
            reply.body = c.body;
        });
        WebLoginSession login = session();
        const auto parsed = ParseLoginReply(login.Login("10001", "secret", "abcd"));
        ASSERT_TRUE(parsed) << c.message;
        EXPECT_EQ(parsed->message, c.message);
    }
}

// A login reply is a line of script: a longer body is not read, and the
// login fails as with no reply at all.
TEST_F(WebLoginSessionTest, ABodyLongerThanALoginReplyCanNeedIsNoReply) {
    const std::string call = sim::LoginReplyText("19", "", "请稍后再试", "");
    std::string hostile;
    while (hostile.size() < 1024 * 1024) hostile += "ptuiCB('";
    const struct {
        std::string body;
        bool read;
    } cases[] = {
        {call + std::string(WebLoginSession::kMaxReplyBytes - call.size(), ' '), true},
        {call + std::string(WebLoginSession::kMaxReplyBytes + 1 - call.size(), ' '), false},
        {hostile, false},
    };
    for (const auto& c : cases) {
        server.handle("/login", [&](const sim::HttpExchange&, sim::HttpReply& reply) {
            reply.body = c.body;
        });
        WebLoginSession login = session();
        const std::string reply = login.Login("10001", "secret", "abcd");
        EXPECT_EQ(reply.empty(), !c.read) << c.body.size();
        EXPECT_EQ(ParseLoginReply(reply).has_value(), c.read) << c.body.size();
        // An oversized body yields an empty reply but no error text.
        EXPECT_EQ(login.GetLastError(), "") << c.body.size();
    }
}

TEST_F(WebLoginSessionTest, RefusalsLeaveTheSkeyEmpty) {
    WebLoginSession wrong = session();
    wrong.SetUin("10001");
    wrong.Check();
    // A wrong password brings back a call whose code field is 3, and no skey cookie.
    EXPECT_NE(wrong.Login("10001", "not-it", "").find("ptuiCB('3'"), std::string::npos);
    EXPECT_EQ(wrong.GetSkey(), "");

    WebLoginSession guarded = session();
    guarded.SetUin("10003");
    guarded.Check();
    EXPECT_NE(guarded.Login("10003", "guarded", "").find("mibao"), std::string::npos);
    EXPECT_EQ(guarded.GetSkey(), "");

    // With every answer a 500, check, picture and login all come back empty rather than failing
    // loudly.
    server.setFaultMode(sim::FaultMode::Status500);
    WebLoginSession unreachable = session();
    unreachable.SetUin("10001");
    EXPECT_FALSE(unreachable.Check());
    EXPECT_EQ(unreachable.GetCaptchaImage(), "");
    EXPECT_EQ(unreachable.Login("10001", "secret", "abcd"), "");
    EXPECT_EQ(unreachable.GetSkey(), "");
}

TEST_F(WebLoginSessionTest, NothingIsSentForAnUnusableNumberOrStoredDigest) {
    const std::string notDigits = "QQ号码只能由数字组成";
    const std::string tooLong = "QQ号码太长";
    // The number must be plain decimal digits: a blank, sign or comma fails the digit check first.
    // Anything at or above 2^32 = 4294967296 is too long, including values past 2^64, so the
    // length check cannot wrap.
    const std::pair<std::string, std::string> cases[] = {
        {"", notDigits},
        {"1000a", notDigits},
        {"1,000", notDigits},
        {" 10001", notDigits},
        {"-5", notDigits},
        // More than the game's 32 bits.
        {"4294967296", tooLong},
        {"18446744073709551615", tooLong},
        {"18446744073709551616", tooLong},
        {std::string(30, '9'), tooLong},
    };
    for (const auto& [qq, why] : cases) {
        WebLoginSession login = session();
        EXPECT_FALSE(login.SetUin(qq)) << qq;
        EXPECT_FALSE(login.Check()) << qq;
        EXPECT_EQ(login.GetCaptchaImage(), "") << qq;
        EXPECT_EQ(login.Login(qq, "secret", "abcd"), "") << qq;
        EXPECT_EQ(login.GetLastError(), why) << qq;
    }
    // The largest number that fits is still one.
    EXPECT_TRUE(session().SetUin("4294967295"));
    WebLoginSession login = session();
    // 32 characters that are not hex cannot be a stored digest, so the login is refused locally.
    EXPECT_EQ(login.Login("10001", std::string(32, 'z'), "abcd"), "");
    EXPECT_FALSE(login.GetLastError().empty());
    // No case above reached the server.
    EXPECT_TRUE(server.receivedRequests().empty());
}

TEST_F(WebLoginSessionTest, TheLoginAddressIsSentWholeAsExpected) {
    // Only named in the request, never asked.
    settings.loginImageCacheHost = "127.0.0.1:8080";
    const std::string tail =
        "&css=http://127.0.0.1:8080/ptcss/b2/qzone/15000101/style.css&mibao_css=m_qzone"
        "&aid=15000101&u1=http%3A%2F%2F127.0.0.1%3A8080%2Fqzone%2Fv5%2Floginsucc.html%3Fpara%3D"
        "izone&ptredirect=1&h=1&from_ui=1&dumy=&fp=loginerroralert&action=21-38-12026497&g=1&t=1"
        "&dummy=";
    struct Case {
        bool check;  // the code comes from the check, not the caller
        std::string password;
        std::string code;
        std::string query;
    };
    for (const Case& c : {
             Case{
                 true, "secret", "",
                 "ptlang=2052&u=10001&p=EFF4B9ABB66D80AB5F5C9B8D9DF09277&verifycode=%21QAZ" + tail},
             // The stored digest of "secret" and a typed code.
             Case{false, "5ebe2294ecd0e0f08eab7690d2a6ee69", "abcd",
                  "ptlang=2052&u=10001&p=DA4312C730EA47656C8C9A0E50791A94&verifycode=abcd" + tail},
         }) {
        WebLoginSession login = session();
        if (c.check) {
            login.SetUin("10001");
            ASSERT_TRUE(login.Check());
        }
        login.Login("10001", c.password, c.code);
        const auto sent = lastRequest();
        EXPECT_EQ(sent.method, "GET");
        EXPECT_EQ(sent.path, "/login");
        EXPECT_EQ(sent.rawQuery, c.query);
    }
}

TEST(ParseLoginReply, ReadsCodeAddressAndMessageOfTheFirstCallThatEnds) {
    struct Case {
        const char* name;
        std::string reply;
        std::optional<std::array<std::string, 3>> read;  // code, address, message
    };
    // The built call's code, address and message sit in its first, third and fifth fields.
    const std::string call = sim::LoginReplyText("0", "http://a/b?c=d", "登录成功！", "玩家");
    const Case cases[] = {
        {"in a page", "<script>" + call + "</script>", {{"0", "http://a/b?c=d", "登录成功！"}}},
        {"empty fields", "ptuiCB('','','','','', '');", {{"", "", ""}}},
        {"bytes after the call", call + "');\n'", {{"0", "http://a/b?c=d", "登录成功！"}}},
        // A field ends at the first end of field after it, so a field may
        // hold what ends the fields after it.
        {"separator in the message",
         sim::LoginReplyText("19", "", "a','b", ""),
         {{"19", "", "a','b"}}},
        {"seven fields, the blank last",
         "ptuiCB('0','1','a','3','m','x', 'n');",
         {{"0", "a", "m','x"}}},
        {"seven fields, the blank before the sixth",
         "ptuiCB('0','1','a','3','m', 'n', 'o');",
         {{"0", "a", "m"}}},
        {"ending of the sixth in the fifth",
         "ptuiCB('0','1','a','3','m');', 'n');",
         {{"0", "a", "m');"}}},
        {"a blank after the first",
         "ptuiCB('0', '1','a','3','m','x', 'n');",
         {{"0', '1", "3", "x"}}},
        {"no escapes", R"(ptuiCB('0','1','a','3','it\'s\', 'n');)", {{"0", "a", R"(it\'s\)"}}},
        {"carriage return, tab and zero in fields",
         "ptuiCB('0\r','1','a\t','3','m\0', 'n');"s,
         {{"0\r", "a\t", "m\0"s}}},
        // A call opened earlier on the line reads a later one into its first
        // field.
        {"a call inside the first field",
         "ptuiCB('x " + call,
         {{"x ptuiCB('0", "http://a/b?c=d", "登录成功！"}}},
        {"two calls",
         call + sim::LoginReplyText("3", "", "no", ""),
         {{"0", "http://a/b?c=d", "登录成功！"}}},
        {"after a line with a call that does not end",
         "ptuiCB('0','1','a'\n" + call,
         {{"0", "http://a/b?c=d", "登录成功！"}}},

        {"nothing", "", std::nullopt},
        {"five fields", "ptuiCB('0','1','a','3', 'm');", std::nullopt},
        {"no blank before the sixth", "ptuiCB('0','0','a','0','b','c');", std::nullopt},
        {"no semicolon", "ptuiCB('0','0','a','0','b', 'c')", std::nullopt},
        {"double quotes", R"(ptuiCB("0","0","a","0","b", "c");)", std::nullopt},
        {"blank after the parenthesis", "ptuiCB( '0','0','a','0','b', 'c');", std::nullopt},
        {"a field across lines", "ptuiCB('0','0','a\n','0','b', 'c');", std::nullopt},
        {"a line break before the end", "ptuiCB('0','0','a','0','b', 'c'\n);", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseLoginReply(c.reply);
        EXPECT_EQ(parsed.has_value(), c.read.has_value()) << c.name;
        if (!parsed || !c.read) continue;
        EXPECT_EQ(parsed->code, (*c.read)[0]) << c.name;
        EXPECT_EQ(parsed->address, (*c.read)[1]) << c.name;
        EXPECT_EQ(parsed->message, (*c.read)[2]) << c.name;
    }
}

// Texts that open the call again and again but never end it are no reply,
// however long.
TEST(ParseLoginReply, NothingForCallsThatNeverEnd) {
    // Builds a text of at least 1 MiB by repeating a unit after a head.
    const auto repeated = [](const std::string& head, const std::string& unit) {
        std::string text = head;
        while (text.size() < 1024 * 1024) text += unit;
        return text;
    };
    for (const std::string& reply : {
             // The three texts are bare openings, one opening followed by endless separators, and
             // endless five-field calls that never get a sixth field.
             repeated("", "ptuiCB('"),
             repeated("ptuiCB('", "','"),
             repeated("", "ptuiCB('0','0','0','0','0'"),
         })
        EXPECT_FALSE(ParseLoginReply(reply)) << reply.substr(0, 40);
}

TEST(LoginPasswordValue, UsesTheNumberNotItsSpelling) {
    const std::string bytes = "0123456789abcdef";
    // The code counts without regard to case, the number changes the value, and the result is
    // always 32 upper-case hex digits. With a 16-byte digest and an empty code the result still
    // has that shape.
    EXPECT_EQ(LoginPasswordValue(bytes, 10001, "abcd"), LoginPasswordValue(bytes, 10001, "ABCD"));
    EXPECT_NE(LoginPasswordValue(bytes, 10001, "abcd"), LoginPasswordValue(bytes, 10002, "abcd"));
    EXPECT_TRUE(std::regex_match(LoginPasswordValue(bytes, 1, ""), std::regex("[0-9A-F]{32}")));
}

}  // namespace
