#pragma once

#include <Poco/Net/HTTPClientSession.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "http/connection_timeouts.h"

namespace Poco::Net {
class HTTPResponse;
}

// One request and its reply over a connection of their own, every wait
// bounded by the time-outs and the exchange deadline. The reply body is read
// here rather than through the library's body streams, which take a body cut
// short or a malformed chunk size for the end of the body.
class ExchangeSession : public Poco::Net::HTTPClientSession {
  public:
    ExchangeSession(const std::string& host, std::uint16_t port,
                    const ConnectionTimeouts& timeouts);

    // The body of a reply whose head receiveResponse() has read: chunked,
    // of its Content-Length, or up to the closing of the connection. Throws
    // when the body is cut short, badly framed or larger than `limit`.
    std::string readBody(const Poco::Net::HTTPResponse& response, std::size_t limit);

  private:
    std::string readSized(std::uint64_t length, std::size_t limit);
    std::string readChunked(std::size_t limit);
    std::string readToClose(std::size_t limit);
    // Appends exactly `count` bytes; throws when the connection ends first.
    void appendExactly(std::string& body, std::uint64_t count, std::size_t limit);
    std::string readLine();
    std::uint64_t readChunkSize();
};
