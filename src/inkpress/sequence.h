#pragma once

#include <string_view>
#include <vector>

#include "common/result.h"
#include "inkpress/platform/platform.h"
#include "inkpress/protocol.h"

namespace inkpress {

using common::fail;
using common::MaybeError;
using common::Result;

// How log lines name the keyboard synthesizer.
inline constexpr std::string_view kSynthesizerLogName = "Keyboard synthesizer";

// Validates and runs the actions of one execute request, writing a Progress answer after each
// finished action. Returns nothing on success, else the request's error text. A stop request
// (stop.h) ends it before its next action or during a pause the host asked for (a wait action,
// wait_before_ms) with stop_error(); an action under way is finished first.
MaybeError execute_sequence(std::vector<SequenceAction> actions, Platform& platform);

}  // namespace inkpress
