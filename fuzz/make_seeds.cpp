// Writes seed inputs for the fuzz targets, made by our own packers and
// writers:
//   fuzz_seeds DIR  ->  DIR/codec_a, DIR/codec_b, DIR/codec_c, DIR/res_tables,
//                       DIR/game_config, DIR/version_description,
//                       DIR/update_archive, DIR/login_reply

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "protocol/package_codec.h"
#include "records/tables/tables.h"
#include "services/game_config.h"
#include "sim/web_login_world.h"
#include "sim/zip_writer.h"
#include "tests/support/record_filler.h"
#include "tests/support/temp_dir.h"
#include "wire/package_buffer.h"

namespace {

namespace fs = std::filesystem;

// Enough seeds that the filler's random body choice reaches most commands.
constexpr uint32_t kSeedsPerChannel = 96;

void WriteSeed(const fs::path& dir, uint32_t n, const std::string& bytes) {
    std::ofstream(dir / ("seed-" + std::to_string(n)), std::ios::binary) << bytes;
}

// Filled messages at the version the channel's frame packs them; messages
// that do not fit one package are left out.
template <class Codec, class Message>
void WriteFrames(const fs::path& dir, uint32_t frameVersion) {
    fs::create_directories(dir);
    Codec codec;
    codec.SetIdentity(123456789, "@skey0123");
    for (uint32_t seed = 1; seed <= kSeedsPerChannel; ++seed) {
        Message message;
        RecordFiller(seed).Fill(message, frameVersion);
        const std::string frame = codec.Pack(message);
        if (!frame.empty()) WriteSeed(dir, seed, frame);
    }
}

void WriteTables(const fs::path& dir) {
    fs::create_directories(dir);
    for (uint32_t seed = 0; seed < 2; ++seed) {
        ResTables tables;
        // Seed 0 is the reply with every array empty.
        if (seed) RecordFiller(seed).Fill(tables, 0);
        PackageBuffer buf(1u << 22);
        if (tables.pack(buf, 0) == 0 && !buf.Overflowed()) WriteSeed(dir, seed, buf.Packed());
    }
}

// An empty configuration, one with a default account and two accounts whose
// options are not the defaults, and one written by hand in code page 936.
void WriteGameConfigs(const fs::path& dir) {
    fs::create_directories(dir);
    // The key that protects the stored passwords stays out of the user's home.
    const TempDir userFolder;
    CGameConfig empty(dir / "seed-0", userFolder.path());
    empty.Save();

    CGameConfig filled(dir / "seed-1", userFolder.path());
    filled.GetDefault()->id = "100";
    filled.GetDefault()->pwd = "0123456789abcdef0123456789ABCDEF";
    UserConfig* first = filled.GetUser("100");
    first->pwd = filled.GetDefault()->pwd;
    first->maxUpStock = 20;
    first->canDrinkWine = -1;
    first->hadVisitFrd = "10001,10002";
    first->valReportVmp = "你好";
    UserConfig* second = filled.GetUser("99");
    second->autoVisitFriend = 1;
    second->lastVisitFrd = 20261214;
    filled.Save();

    // One written by hand in code page 936.
    WriteSeed(dir, 2,
              "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<config><users><user id=\"5\" "
              "valReportVmp=\"\xd6\xd0\xce\xc4,10001\"/></users></config>");
}

void WriteVersionDescriptions(const fs::path& dir) {
    fs::create_directories(dir);
    WriteSeed(dir, 0,
              R"({"version": 41, "update_url": "http://127.0.0.1/kuvo/update.zip", "force": 1, )"
              R"("update_size": 1234, "doExit": 0, "exitURL": "", "updateway": 0})");
}

// A good archive, and one that mixes good entries with every kind the
// unpacking must refuse.
void WriteUpdateArchives(const fs::path& dir) {
    fs::create_directories(dir);
    WriteSeed(dir, 0,
              sim::makeZipArchive(
                  {{"kuvo", "new program"}, {"data/tables.bin", std::string("\0\1", 2)}}));
    WriteSeed(dir, 1,
              sim::makeZipArchive({{"../escaped.txt", "x"},
                                   {"/tmp/absolute.txt", "x"},
                                   {"deep/../../escaped.txt", "x"},
                                   {"shortcut", "/etc", true},
                                   {"folder/", ""},
                                   {"kuvo", "new program"}}));
}

// The local login's replies: logged in, refused, sent to a security card
// page.
void WriteLoginReplies(const fs::path& dir) {
    fs::create_directories(dir);
    const std::string replies[] = {
        sim::LoginReplyText("0", "http://127.0.0.1/qzone/v5/loginsucc.html?para=izone",
                            "登录成功！", "玩家10001"),
        sim::LoginReplyText("3", "", "您输入的帐号或密码不正确，请重新输入。", ""),
        sim::LoginReplyText("0", "http://127.0.0.1/mibao/verify.html", "请输入密保卡。", ""),
    };
    uint32_t n = 0;
    for (const std::string& reply : replies) WriteSeed(dir, n++, reply);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds DIR\n";
        return 2;
    }
    const fs::path root = argv[1];
    WriteFrames<PackageCodecA, RoomMessage>(root / "codec_a", MessageFrameA::kNewest);
    WriteFrames<PackageCodecB, GameMessage>(root / "codec_b", MessageFrameB::kNewest);
    WriteFrames<PackageCodecC, RoomLoginMessage>(root / "codec_c", MessageFrameC::kNewest);
    WriteTables(root / "res_tables");
    WriteGameConfigs(root / "game_config");
    WriteVersionDescriptions(root / "version_description");
    WriteUpdateArchives(root / "update_archive");
    WriteLoginReplies(root / "login_reply");
    return 0;
}
