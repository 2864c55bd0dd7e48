#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "inkpress/protocol.h"
#include "support/fake_platform.h"
#include "support/memory_stream.h"

namespace inkpress {
namespace {

TEST(AnswerEncoding, WritesEachVariantCompactly) {
  EXPECT_EQ(encode_message(Progress{0, 3}), R"({"type":"progress","completed":0,"total":3})");
  EXPECT_EQ(encode_message(Done{true, std::nullopt}),
            R"({"type":"done","success":true,"error":null})");
  EXPECT_EQ(encode_message(Pong{}), R"({"type":"pong"})");
}

TEST(AnswerEncoding, EscapesOnlyWhatJsonRequires) {
  const std::string error = "caf\xC3\xA9 \"q\" \\ \n\t\x01\x7f/";
  EXPECT_EQ(encode_message(Done{false, error}),
            "{\"type\":\"done\",\"success\":false,\"error\":"
            "\"caf\xC3\xA9 \\\"q\\\" \\\\ \\n\\t\\u0001\x7f/\"}");
}

class CapturedDiagnostics : public ::testing::Test {
 protected:
  void SetUp() override {
    set_streams(nullptr, err_.file());
    set_log_clock(&clock_);
  }
  void TearDown() override {
    set_streams(nullptr, nullptr);
    set_log_clock(nullptr);
  }
  std::string text() { return err_.contents(); }

  testing::VirtualClock clock_;
  testing_support::MemoryStream err_;
};

TEST_F(CapturedDiagnostics, LogLineCarriesUtcTimeOfDay) {
  clock_.sleep_ms(3 * 3600'000 + 7 * 60'000 + 45'045);
  log_line("Action validation passed");
  EXPECT_EQ(text(), "[15:07:45.045] [inkpress] Action validation passed\n");
}

TEST_F(CapturedDiagnostics, ErrorReportIsLogLineThenJson) {
  error_report(kKeyPressError, "Key click failed: x\"y");
  EXPECT_EQ(text(),
            "[12:00:00.000] [inkpress] ERROR [KeyPressError]: Key click failed: x\"y\n"
            "{\"__kb_error__\":true,\"error_type\":\"KeyPressError\","
            "\"message\":\"Key click failed: x\\\"y\"}\n");
}

TEST_F(CapturedDiagnostics, ClockBeforeEpochFallsBackToZero) {
  clock_.set_epoch_ms(-1500);
  EXPECT_EQ(timestamp(), "00:00:00.000");
  const std::string written = text();
  EXPECT_EQ(written.rfind("[inkpress] System clock before UNIX_EPOCH (", 0), 0u);
  EXPECT_NE(written.find("); falling back to zero timestamp.\n"), std::string::npos);
}

}  // namespace
}  // namespace inkpress
