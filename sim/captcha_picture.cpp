/*
 * Draws a captcha code as a PNG by hand. It fills a grey pixel grid with a fixed speckle and
 * stamps each known letter, scaled up from its 5 x 7 glyph. It then deflates the rows and wraps
 * them in IHDR, IDAT and IEND chunks with their CRCs, so the same code always gives the same
 * bytes.
 */
#include "sim/captcha_picture.h"

#include <Poco/Checksum.h>
#include <Poco/DeflatingStream.h>

#include <array>
#include <cstdint>
#include <map>
#include <sstream>
#include <vector>

namespace sim {

namespace {

using Glyph = std::array<const char*, 7>;

// 5 x 7 letters, 'X' inked.
const std::map<char, Glyph> kGlyphs = {
    {'k', {"X....", "X....", "X..X.", "X.X..", "XX...", "X.X..", "X..X."}},
    {'v', {".....", ".....", "X...X", "X...X", "X...X", ".X.X.", "..X.."}},
    {'w', {".....", ".....", "X...X", "X...X", "X.X.X", "X.X.X", ".X.X."}},
    {'x', {".....", ".....", "X...X", ".X.X.", "..X..", ".X.X.", "X...X"}},
};

constexpr int kScale = 5;
constexpr int kMargin = 10;
// Each letter cell is 6 glyph columns at scale 5 plus 2 pixels, which is 32 pixels.
constexpr int kAdvance = 6 * kScale + 2;
constexpr std::uint8_t kGround = 0xE6;
constexpr std::uint8_t kInk = 0x28;

// PNG stores its integers big-endian, most significant byte first.
void put32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void chunk(std::string& png, const char* type, const std::string& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length.
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    Poco::Checksum crc(Poco::Checksum::TYPE_CRC32);
    crc.update(typed);
    put32(png, crc.checksum());
}

}  // namespace

std::string CaptchaPicture(const std::string& code) {
    // For "kvwx" the width is 20 + 4 * 32 = 148 and the height is 20 + 35 = 55.
    const int width = kMargin * 2 + static_cast<int>(code.size()) * kAdvance;
    const int height = kMargin * 2 + 7 * kScale;
    std::vector<std::vector<std::uint8_t>> rows(height, std::vector<std::uint8_t>(width, kGround));

    // A fixed speckle, so the picture is the same every time.
    std::uint32_t noise = 12345;
    for (auto& row : rows)
        for (auto& pixel : row) {
            noise = noise * 1103515245 + 12345;
            if ((noise >> 16) % 9 == 0) pixel = 0xB4;
        }
    for (std::size_t i = 0; i < code.size(); ++i) {
        const auto glyph = kGlyphs.find(code[i]);
        if (glyph == kGlyphs.end()) continue;
        // Letters sit a little up or down, as in a real captcha.
        const int top = kMargin + (i % 2 == 0 ? -3 : 3);
        const int left = kMargin + static_cast<int>(i) * kAdvance;
        for (int y = 0; y < 7 * kScale; ++y)
            for (int x = 0; x < 5 * kScale; ++x)
                if (glyph->second[y / kScale][x / kScale] == 'X') rows[top + y][left + x] = kInk;
    }

    std::ostringstream compressed;
    {
        Poco::DeflatingOutputStream deflate(compressed, Poco::DeflatingStreamBuf::STREAM_ZLIB);
        for (const auto& row : rows) {
            // Every PNG scanline starts with its filter type byte.
            deflate.put('\0');  // no filter
            deflate.write(reinterpret_cast<const char*>(row.data()),
                          static_cast<std::streamsize>(row.size()));
        }
        // Closing flushes the zlib trailer into `compressed` before str() reads it below.
        deflate.close();
    }

    std::string header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    // Bit depth 8 and colour type 0 (grey), followed by compression, filter and interlace bytes,
    // all 0.
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", compressed.str());
    chunk(png, "IEND", "");
    return png;
}

}  // namespace sim
