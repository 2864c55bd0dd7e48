#include "common/clipboard/keeper.h"

#include <gtest/gtest.h>

#include "common/process.h"

namespace {

namespace clip = common::clipboard;

// A build runs the keeper from beside the programs; an installation from its libexec folder,
// found relative to the program first so that a relocated installation still finds its own.
TEST(KeeperLookup, BesideTheProgramThenLibexecThenTheInstalledPath) {
  const std::string directory = common::executable_directory();
  ASSERT_FALSE(directory.empty());
  auto candidates = clip::keeper_candidates();
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0], directory + "clipboard-keeper");
  EXPECT_EQ(candidates[1], directory + "../libexec/clipboard-keeper");
  EXPECT_EQ(candidates[2].front(), '/');
  EXPECT_TRUE(candidates[2].ends_with("/clipboard-keeper"));
}

TEST(KeeperHandover, MissingProgramIsReportedAtOnce) {
  EXPECT_EQ(clip::hand_to_keeper("/nonexistent/clipboard-keeper", {"x11"}, "payload"),
            "no clipboard keeper program at /nonexistent/clipboard-keeper");
}

}  // namespace
