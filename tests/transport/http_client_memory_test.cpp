#include <Poco/DeflatingStream.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sstream>

#include "http/http_client.h"
#include "sim/local_http_server.h"

// Heap bytes held by the calling thread, counted by replacing the global
// allocation functions. The client reads and inflates on the caller's
// thread; the local server's threads do not count.
namespace {

thread_local std::int64_t liveBytes = 0;
thread_local std::int64_t peakBytes = 0;

void* allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    liveBytes += static_cast<std::int64_t>(malloc_usable_size(block));
    if (liveBytes > peakBytes) peakBytes = liveBytes;
    return block;
}

void release(void* block) noexcept {
    if (!block) return;
    liveBytes -= static_cast<std::int64_t>(malloc_usable_size(block));
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }

namespace {

using namespace std::chrono_literals;

// A gzip body just under the limit that barely compresses (stored blocks)
// is the worst case: the compressed and the inflated body are both about as
// large as the limit. Holding the two is unavoidable; any further copy of
// either is not.
TEST(HttpClientMemory, AGzipBodyAtTheLimitCostsAtMostTwiceTheLimit) {
    // A little under the limit, so that the gzip framing fits as well.
    const std::size_t plainSize = HttpClient::kMaxBodyBytes - 1024 * 1024;
    std::string plain(plainSize, '\0');
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7 % 251);
    std::ostringstream compressed;
    {
        Poco::DeflatingOutputStream deflater(compressed, Poco::DeflatingStreamBuf::STREAM_GZIP, 0);
        deflater << plain;
        deflater.close();
    }
    const std::string body = compressed.str();
    ASSERT_LE(body.size(), HttpClient::kMaxBodyBytes);

    sim::LocalHttpServer server;
    server.handle("/big",
                  [&](const sim::HttpExchange&, sim::HttpReply& reply) { reply.body = body; });
    server.start();
    HttpClient client(ConnectionTimeouts{5s, 5s, 5s, 60s});

    const std::int64_t before = liveBytes;
    peakBytes = liveBytes;
    const std::string result = client.Get(server.baseUrl() + "/big");
    const std::int64_t peak = peakBytes - before;

    ASSERT_TRUE(result == plain) << client.lastError();
    const auto limit = static_cast<std::int64_t>(HttpClient::kMaxBodyBytes);
    EXPECT_LE(peak, 2 * limit) << "peak " << peak << " bytes";
}

}  // namespace
