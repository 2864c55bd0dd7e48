// Both ends of a clipboard transfer through a real pipe: the read rules' outcomes, and a writer
// that outlives a reader who goes away.
#include "common/clipboard/pipe_transfer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "common/unique_fd.h"

namespace {

using namespace std::chrono_literals;
using common::UniqueFd;
using common::clipboard::Outcome;
using common::clipboard::read_transfer;
using common::clipboard::ReadLimits;
using common::clipboard::write_transfer;

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

Pipe make_pipe() {
  int fds[2];
  EXPECT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

TEST(PipeTransferTest, ReadOutcomes) {
  struct Case {
    const char* name;
    // Writes into the pipe's write end, then closes it (or keeps it open to stall).
    std::function<void(UniqueFd&)> owner;
    Outcome outcome;
    std::string bytes;
    bool begun;
    std::size_t size_seen;
  };
  const ReadLimits limits{.stall_timeout = 200ms, .max_bytes = 8};
  const Case cases[] = {
      {"all of it",
       [](UniqueFd& fd) {
         EXPECT_EQ(write(fd.get(), "abc", 3), 3);
         fd.reset();
       },
       Outcome::Done, "abc", false, 0},
      {"empty", [](UniqueFd& fd) { fd.reset(); }, Outcome::Done, "", false, 0},
      {"exactly the cap",
       [](UniqueFd& fd) {
         EXPECT_EQ(write(fd.get(), "12345678", 8), 8);
         fd.reset();
       },
       Outcome::Done, "12345678", false, 0},
      {"beyond the cap",
       [](UniqueFd& fd) {
         EXPECT_EQ(write(fd.get(), "123456789", 9), 9);
         fd.reset();
       },
       Outcome::TooLarge, "", true, 9},
      {"silent owner", [](UniqueFd&) {}, Outcome::Stalled, "", false, 0},
      {"owner stops half-way", [](UniqueFd& fd) { EXPECT_EQ(write(fd.get(), "ab", 2), 2); },
       Outcome::Stalled, "", true, 0},
  };
  for (const Case& c : cases) {
    Pipe pipe = make_pipe();
    c.owner(pipe.write_end);
    auto fetched = read_transfer(pipe.read_end.get(), "text/plain", limits);
    EXPECT_EQ(fetched.outcome, c.outcome) << c.name;
    EXPECT_EQ(fetched.bytes, c.bytes) << c.name;
    EXPECT_EQ(fetched.begun, c.begun) << c.name;
    EXPECT_EQ(fetched.size_seen, c.size_seen) << c.name;
    if (c.outcome == Outcome::Done) {
      EXPECT_EQ(fetched.type, "text/plain") << c.name;
    }
  }
}

TEST(PipeTransferTest, BytesThatKeepComingAreNotAStall) {
  Pipe pipe = make_pipe();
  std::thread owner([fd = std::move(pipe.write_end)]() mutable {
    for (int i = 0; i < 6; ++i) {
      std::this_thread::sleep_for(60ms);
      EXPECT_EQ(write(fd.get(), "x", 1), 1);
    }
  });
  auto fetched = read_transfer(pipe.read_end.get(), "text/plain", {.stall_timeout = 150ms});
  owner.join();
  EXPECT_EQ(fetched.outcome, Outcome::Done);
  EXPECT_EQ(fetched.bytes, "xxxxxx");
}

TEST(PipeTransferTest, AReadErrorFails) {
  const UniqueFd write_only(open("/dev/null", O_WRONLY | O_CLOEXEC));
  auto fetched = read_transfer(write_only.get(), "text/plain", {});
  EXPECT_EQ(fetched.outcome, Outcome::Failed);
  EXPECT_FALSE(fetched.reason.empty());
}

TEST(PipeTransferTest, WriterDeliversEverything) {
  Pipe pipe = make_pipe();
  auto bytes = std::make_shared<const std::string>(std::string(3 << 20, 'q'));
  std::string got;
  std::thread reader([&] { got = read_transfer(pipe.read_end.get(), "t", {}).bytes; });
  EXPECT_TRUE(write_transfer(pipe.write_end.get(), bytes));
  pipe.write_end.reset();
  reader.join();
  EXPECT_EQ(got, *bytes);
  EXPECT_TRUE(write_transfer(make_pipe().write_end.get(), nullptr)) << "nothing to write";
}

TEST(PipeTransferTest, AReaderThatGoesAwayEndsTheTransferNotTheProcess) {
  // The keeper runs with SIGPIPE's default action, which ends the process.
  struct sigaction previous {};
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  ASSERT_EQ(sigaction(SIGPIPE, &by_default, &previous), 0);
  auto bytes = std::make_shared<const std::string>(std::string(1 << 20, 'q'));

  Pipe gone = make_pipe();
  gone.read_end.reset();
  EXPECT_FALSE(write_transfer(gone.write_end.get(), bytes));

  Pipe idle = make_pipe();
  EXPECT_FALSE(write_transfer(idle.write_end.get(), bytes, 100ms)) << "a reader that takes nothing";

  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "no SIGPIPE left for later";
  sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace
