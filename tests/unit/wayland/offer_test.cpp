#include <gtest/gtest.h>

#include <cstdlib>

#include "common/wayland/clipboard.h"
#include "common/wayland/data_control.h"

namespace common::wayland {
namespace {

using common::clipboard::Content;

TEST(Offer, TextIsOfferedUnderEveryTextTypeWithTheMimeFormsFirst) {
  auto offer = offer_for(Content::text("héllo"), 42);
  ASSERT_GE(offer.mime_types.size(), 6u);
  EXPECT_EQ(offer.mime_types[0], "text/plain;charset=utf-8");
  EXPECT_EQ(offer.mime_types[1], "text/plain");
  for (const char* type : {"UTF8_STRING", "TEXT", "STRING"}) {
    EXPECT_NE(std::find(offer.mime_types.begin(), offer.mime_types.end(), type),
              offer.mime_types.end())
        << type;
  }
  EXPECT_EQ(offer.mime_types.back(), owner_token_type(42));
  EXPECT_EQ(*offer.bytes_for("text/plain"), "héllo");
  EXPECT_EQ(*offer.bytes_for("UTF8_STRING"), "héllo");
  EXPECT_EQ(*offer.bytes_for("STRING"), "h\xe9llo");  // Latin-1
  EXPECT_EQ(offer.bytes_for(owner_token_type(42)), nullptr);
  EXPECT_EQ(offer.bytes_for("image/png"), nullptr);
}

TEST(Offer, HtmlComesWithItsPlainAlternative) {
  auto offer = offer_for(Content::html("<b>x</b>", "x"), 1);
  EXPECT_EQ(*offer.bytes_for("text/html"), "<b>x</b>");
  EXPECT_EQ(*offer.bytes_for("text/plain;charset=utf-8"), "x");
}

TEST(DataControl, WithoutACompositorEveryEntryPointFailsWithAReason) {
  unsetenv("WAYLAND_DISPLAY");
  auto reader = SelectionReader::open();
  ASSERT_FALSE(reader);
  EXPECT_NE(reader.error().find("WAYLAND_DISPLAY is not set"), std::string::npos) << reader.error();
  auto server = SelectionServer::start(Offer{});
  ASSERT_FALSE(server);
  EXPECT_FALSE(server.error().empty());
}

}  // namespace
}  // namespace common::wayland
