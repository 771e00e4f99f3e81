// Request bodies that carry parts read as they are sent: the text around the
// parts' tokens, the parts in their places, and the transfer's deadlines and
// stop while a body is going out.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "client/ark_client.h"
#include "client/ark_error.h"
#include "client/inline_body.h"
#include "support/ark_stand_in.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

// The same key goes to each client here, and the upload test looks for it again in the
// Authorization header.
const std::string kKey = "test-key-0123456789abcdef";

// `size` bytes of a repeating pattern, or a failure `fail_at` bytes in.
class PatternPart : public InlinePart {
 public:
  // With the default `fail_at` no read can fail, since no 64-bit sum exceeds UINT64_MAX.
  explicit PatternPart(uint64_t size, uint64_t fail_at = UINT64_MAX)
      : size_(size), fail_at_(fail_at) {}
  uint64_t size() const override { return size_; }
  size_t read(uint64_t offset, char* out, size_t n) const override {
    // The check is on the range asked for, before any byte is written: with `fail_at_` at 100, a
    // read of 10 at offset 95 throws instead of returning the first 5 bytes.
    if (offset + n > fail_at_) throw ArkError("读不下去了", ErrorKind::Io);
    // The last read comes back short: size 10, offset 8, n 5 gives 2. The subtraction is unsigned,
    // so `offset` must not exceed `size_`.
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    // Each byte depends on its absolute offset, so pieces join into the same text however they are
    // cut: 4 bytes from offset 24 are "yzab". Lowercase letters also need no JSON escaping.
    for (size_t i = 0; i < take; ++i) out[i] = static_cast<char>('a' + (offset + i) % 26);
    return take;
  }
  std::string whole() const {
    std::string s(static_cast<size_t>(size_), '\0');
    read(0, s.data(), s.size());
    return s;
  }

 private:
  uint64_t size_, fail_at_;
};

TEST(InlineBody, TokensAreReplacedByTheirPartsWhereverTheyStand) {
  InlineParts parts;
  auto one = std::make_shared<PatternPart>(10);
  // An empty part must still replace its token, leaving "" in the list.
  auto two = std::make_shared<PatternPart>(0);
  const std::string t1 = parts.add(one), t2 = parts.add(two);
  EXPECT_NE(t1, t2);
  Json body = {{"a", t1}, {"list", {t2, t1, "plain"}}, {"text", "mentions " + t1 + " inside"}};
  const std::string json = body.dump();
  const StreamedBody streamed(json, parts);
  Json expected = {{"a", one->whole()},
                   {"list", {"", one->whole(), "plain"}},
                   {"text", "mentions " + t1 + " inside"}};  // not a whole value: kept
  EXPECT_EQ(streamed.text(), expected.dump());
  EXPECT_EQ(streamed.size(), expected.dump().size());
  // Read in pieces of every size, the same text.
  for (size_t piece = 1; piece < 40; ++piece) {
    std::string got, buffer(piece, '?');
    for (uint64_t at = 0; at < streamed.size();) {
      const size_t n = streamed.read(at, buffer.data(), piece);
      // A read of zero bytes before the end would leave `at` where it is and loop forever, so it
      // ends the test.
      ASSERT_GT(n, 0u);
      got.append(buffer, 0, n);
      at += n;
    }
    EXPECT_EQ(got, expected.dump()) << piece;
  }
  // No parts: the text as it is.
  EXPECT_EQ(StreamedBody(json, InlineParts()).text(), json);
}

TEST(InlineBody, BigPartsArriveWholeWithTheirLengthDeclared) {
  ArkStandIn srv;
  srv.on("POST", "/api/v3/images/generations", ArkStandIn::json(200, R"({"data":[{"url":""}]})"));
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()));
  ImageRequest req;
  req.model = "m";
  req.prompt = "换成\"白色\"背景";
  // 5 MiB, with `photo` kept so that its pattern can be compared with what arrived.
  auto photo = std::make_shared<PatternPart>(5 << 20);
  // The token goes into the same request whose `inline_parts` holds the part.
  req.image = QString::fromStdString(req.inline_parts.add(photo));
  cli.generate_image(req);
  const auto reqs = srv.requests_to("/api/v3/images/generations");
  ASSERT_EQ(reqs.size(), 1u);
  const Json got = Json::parse(reqs[0].body);
  EXPECT_EQ(got["image"].get<std::string>(), photo->whole());
  EXPECT_EQ(got["prompt"].get<std::string>(), "换成\"白色\"背景");
  EXPECT_EQ(reqs[0].header("Content-Length"), std::to_string(reqs[0].body.size()));
  EXPECT_FALSE(reqs[0].has_header("Transfer-Encoding"));
  EXPECT_EQ(reqs[0].header("Authorization"), "Bearer " + kKey);
}

// A listener that never takes its connections: the body fills the socket's
// buffers and then nothing moves.
class DeafServer {
 public:
  DeafServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the kernel picks a free one; `getsockname` then reads it back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 4);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~DeafServer() { ::close(fd_); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/v3"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The 256 MiB are made up as they are read, so the request itself stays small while its body far
// outgrows the socket's buffers.
ImageRequest big_request() {
  ImageRequest req;
  req.model = "m";
  req.prompt = "p";
  req.image =
      QString::fromStdString(req.inline_parts.add(std::make_shared<PatternPart>(256 << 20)));
  return req;
}

TEST(InlineBody, ABodyThatStopsMovingEndsAtItsDeadlineOrAtAStop) {
  DeafServer deaf;
  {
    ClientTimeouts t;
    t.image = 1;  // idle seconds
    ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(deaf.base()), 1,
                       nullptr, t);
    try {
      cli.generate_image(big_request());
      ADD_FAILURE() << "a body no one reads was sent";
    } catch (const ArkError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Timeout) << e.message().toStdString();
    }
  }
  // Declared before the client and the thread, which both use it by address or reference.
  std::atomic<bool> stop{false};
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(deaf.base()), 600, &stop);
  std::thread stopper([&] {
    // Time for the sending to begin and stall, so the stop meets a transfer already under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
  });
  try {
    cli.generate_image(big_request());
    ADD_FAILURE() << "a stopped body was sent";
  } catch (const ArkError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Aborted) << e.message().toStdString();
  }
  // Reached after either outcome above; destroying a thread that is still joinable would terminate
  // the program.
  stopper.join();
}

TEST(InlineBody, APartThatFailsEndsTheRequestWithItsOwnError) {
  ArkStandIn srv;
  // The server would answer with success, so an error can't come from its reply.
  srv.on("POST", "/api/v3/images/generations", ArkStandIn::json(200, R"({"data":[{"url":""}]})"));
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()));
  ImageRequest req;
  req.model = "m";
  req.prompt = "p";
  req.image =
      QString::fromStdString(req.inline_parts.add(std::make_shared<PatternPart>(4 << 20, 1 << 20)));
  try {
    cli.generate_image(req);
    ADD_FAILURE() << "a body cut short was taken";
  } catch (const ArkError& e) {
    // The text and kind thrown in `PatternPart::read` come through the client unchanged, not as a
    // network error.
    EXPECT_EQ(e.message(), "读不下去了");
    EXPECT_EQ(e.kind(), ErrorKind::Io);
    EXPECT_FALSE(e.request_may_have_arrived()) << "an incomplete body creates nothing";
  }
  // The part fails past 1 MiB of its 4, so the server never has a complete request to record.
  EXPECT_TRUE(srv.requests_to("/api/v3/images/generations").empty());
}

}  // namespace
