/*
 * Reads a reply body straight from the session's buffered socket, choosing by the reply head among
 * chunked framing, a Content-Length count, or reading until the connection closes. readBody hands
 * off to one of three readers; the sized and chunked ones go through appendExactly, which calls
 * makeRoom before any read, so the limit is checked against the declared size up front and not
 * only as bytes arrive. Chunk-size lines come from readLine one byte at a time, so nothing past a
 * line is taken out of the session's buffer. Every framing fault or overrun throws a
 * MessageException.
 */
#include "http/exchange_session.h"

#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/StreamSocket.h>

#include <algorithm>

#include "platform/hex.h"

namespace {

constexpr std::size_t kReadStep = 8192;
// A chunk-size line holds a size and perhaps extensions; no sane server
// comes near this.
constexpr std::size_t kMaxLineBytes = 4096;

[[noreturn]] void fail(const std::string& why) { throw Poco::Net::MessageException(why); }

// Room for `extra` more bytes. The capacity never passes the limit: plain
// doubling could reserve nearly twice the limit for a body just under it.
void makeRoom(std::string& body, std::uint64_t extra, std::size_t limit) {
    // Compares against the room left rather than adding, so a huge `extra` such as a 64-bit chunk
    // size cannot wrap around; the body never grows past the limit, so the subtraction cannot go
    // below zero.
    if (extra > limit - body.size())
        fail("reply body larger than " + std::to_string(limit) + " bytes");
    const std::size_t needed = body.size() + static_cast<std::size_t>(extra);
    if (needed > body.capacity())
        body.reserve(std::min(std::max(needed, 2 * body.capacity()), limit));
}

}  // namespace

ExchangeSession::ExchangeSession(const std::string& host, std::uint16_t port,
                                 const ConnectionTimeouts& timeouts)
    : HTTPClientSession(exchangeSocket(timeouts)) {
    setHost(host);
    setPort(port);
    applyTimeouts(*this, timeouts);
}

std::string ExchangeSession::readBody(const Poco::Net::HTTPResponse& response, std::size_t limit) {
    // Chunked is tested first, so a reply with both chunked encoding and a Content-Length is read
    // as chunked.
    if (response.getChunkedTransferEncoding()) return readChunked(limit);
    if (response.hasContentLength()) {
        const auto length = response.getContentLength64();
        // A Content-Length that is present but negative is a framing error, not an unknown length.
        if (length < 0) fail("negative Content-Length");
        return readSized(static_cast<std::uint64_t>(length), limit);
    }
    return readToClose(limit);
}

std::string ExchangeSession::readSized(std::uint64_t length, std::size_t limit) {
    std::string body;
    appendExactly(body, length, limit);
    return body;
}

std::string ExchangeSession::readChunked(std::size_t limit) {
    std::string body;
    // A size of zero ends the loop; each data chunk must be followed by an empty line, so a chunk
    // holding more data than its size is caught there.
    while (const std::uint64_t size = readChunkSize()) {
        appendExactly(body, size, limit);
        if (!readLine().empty()) fail("chunk longer than its size");
    }
    // The last chunk ends the body. Trailer fields would be of no use, and
    // the connection is not used again.
    return body;
}

std::string ExchangeSession::readToClose(std::size_t limit) {
    std::string body;
    char buffer[kReadStep];
    // A read of 0 means the peer closed, and in this mode any close counts as the end of the body.
    while (const int got = read(buffer, sizeof buffer)) {
        makeRoom(body, static_cast<std::size_t>(got), limit);
        body.append(buffer, static_cast<std::size_t>(got));
    }
    return body;
}

void ExchangeSession::appendExactly(std::string& body, std::uint64_t count, std::size_t limit) {
    makeRoom(body, count, limit);
    const std::size_t end = body.size() + static_cast<std::size_t>(count);
    char buffer[kReadStep];
    while (body.size() < end) {
        const int got =
            read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, end - body.size())));
        if (got <= 0) fail("reply body cut off");
        body.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string ExchangeSession::readLine() {
    std::string line;
    for (;;) {
        if (buffered() == 0) refill();
        // Still nothing after a refill means the connection ended in the middle of a line.
        if (buffered() == 0) fail("reply body cut off");
        char c = 0;
        read(&c, 1);
        if (c == '\n') break;
        // Checked before appending, so at most kMaxLineBytes bytes, a trailing CR included, may
        // precede the newline.
        if (line.size() == kMaxLineBytes) fail("chunk size line too long");
        line += c;
    }
    // A bare LF ending is accepted as well as CRLF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::uint64_t ExchangeSession::readChunkSize() {
    const std::string line = readLine();
    std::uint64_t size = 0;
    std::size_t at = 0;
    // Takes leading hex digits only; for "1a;ext" the size is 26 and `at` stops at the ';'.
    for (int digit; at < line.size() && (digit = hexDigitValue(line[at])) >= 0; ++at) {
        // A size above UINT64_MAX >> 4 would overflow when multiplied by 16, so a seventeenth
        // digit fails unless the leading digits are zeros.
        if (size > UINT64_MAX >> 4) fail("chunk size too large");
        size = size * 16 + static_cast<std::uint64_t>(digit);
    }
    // Only blanks before an extension (";name=value") may follow the size.
    const std::size_t rest = line.find_first_not_of(" \t", at);
    // at == 0 rejects an empty line or one without a leading digit; "1a ;x" passes, "1a x" fails.
    if (at == 0 || (rest != std::string::npos && line[rest] != ';'))
        fail("malformed chunk size \"" + line.substr(0, 32) + "\"");
    return size;
}
