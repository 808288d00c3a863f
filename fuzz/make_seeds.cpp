// Writes seed inputs for the fuzz targets, made by our own packers:
//   fuzz_seeds DIR  ->  DIR/codec_a, DIR/codec_b, DIR/codec_c, DIR/res_tables

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "protocol/package_buffer.h"
#include "protocol/package_codec.h"
#include "records/tables/tables.h"
#include "tests/support/record_filler.h"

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
    return 0;
}
