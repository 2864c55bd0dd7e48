#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inkpress/json_reader.h"
#include "inkpress/protocol.h"

namespace inkpress {
namespace {

struct ErrorCase {
  std::string line;
  std::string error;  // without the position
  int column;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.line.substr(0, 120);
}

std::string expected_text(const ErrorCase& c) {
  return c.error + " at line 1 column " + std::to_string(c.column);
}

void expect_error(const ErrorCase& c) {
  const auto decoded = decode_request(c.line);
  ASSERT_FALSE(decoded.ok()) << c.line;
  EXPECT_EQ(decoded.error(), expected_text(c)) << c.line;
}

InputMessage decode_ok(const std::string& line) {
  auto decoded = decode_request(line);
  EXPECT_TRUE(decoded.ok()) << line << " -> " << (decoded.ok() ? "" : decoded.error());
  return decoded.ok() ? decoded.value() : InputMessage{Ping{}};
}

std::vector<SequenceAction> decode_actions(const std::string& line) {
  const InputMessage message = decode_ok(line);
  if (!std::holds_alternative<Execute>(message)) {
    ADD_FAILURE() << "not an execute request: " << line;
    return {};
  }
  return std::get<Execute>(message).actions;
}

// ---------------------------------------------------------------------------------------------
// Syntax faults: the column is the count of bytes read when the fault was noticed, a byte only
// looked at included.

class SyntaxFaults : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SyntaxFaults, ReportMessageAndColumn) {
  expect_error(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SyntaxFaults,
    ::testing::Values(
        ErrorCase{"", "EOF while parsing a value", 0},
        ErrorCase{"   ", "EOF while parsing a value", 3},
        ErrorCase{R"({"type":"ping")", "EOF while parsing an object", 14},
        ErrorCase{R"({"type")", "EOF while parsing an object", 7},
        ErrorCase{"[", "EOF while parsing a list", 1},
        ErrorCase{"[1,", "EOF while parsing a value", 3},
        ErrorCase{R"({"a":1,)", "EOF while parsing a value", 7},
        ErrorCase{R"({"type":"pi)", "EOF while parsing a string", 11},
        ErrorCase{R"({"type" "ping"})", "expected `:`", 9},
        ErrorCase{"[1 2]", "expected `,` or `]`", 4},
        ErrorCase{R"({"a":1 "b":2})", "expected `,` or `}`", 8},
        ErrorCase{"tru", "EOF while parsing a value", 3}, ErrorCase{"trux", "expected ident", 4},
        ErrorCase{R"({"a":nul})", "expected ident", 9}, ErrorCase{R"({"a":})", "expected value", 6},
        ErrorCase{"[,1]", "expected value", 2}, ErrorCase{"{,}", "key must be a string", 2},
        ErrorCase{R"({"a":1,2:3})", "key must be a string", 8},
        ErrorCase{R"({"a":1,})", "trailing comma", 8}, ErrorCase{"[1,]", "trailing comma", 4},
        ErrorCase{R"({"type":"ping"} x)", "trailing characters", 17},
        ErrorCase{R"({"type":"ping"},)", "trailing characters", 16},
        ErrorCase{std::string("{\"type\":\"ping\"}\0", 16), "trailing characters", 16}));

INSTANTIATE_TEST_SUITE_P(Numbers, SyntaxFaults,
                         ::testing::Values(ErrorCase{"01", "invalid number", 2},
                                           ErrorCase{"-", "EOF while parsing a value", 1},
                                           ErrorCase{"-x", "invalid number", 2},
                                           ErrorCase{"1.", "EOF while parsing a value", 2},
                                           ErrorCase{"1.e5", "invalid number", 3},
                                           ErrorCase{"1e", "EOF while parsing a value", 2},
                                           ErrorCase{"1e+x", "invalid number", 4},
                                           ErrorCase{"[1.5x]", "expected `,` or `]`", 5},
                                           ErrorCase{"1e400", "number out of range", 5},
                                           ErrorCase{"-1.5e309", "number out of range", 8},
                                           // the exponent itself overflows at its tenth digit
                                           ErrorCase{"1e9999999999", "number out of range", 12}));

INSTANTIATE_TEST_SUITE_P(
    Strings, SyntaxFaults,
    ::testing::Values(
        ErrorCase{R"("\x")", "invalid escape", 3}, ErrorCase{R"("\u00zz")", "invalid escape", 7},
        ErrorCase{R"("\uD8)", "EOF while parsing a string", 5},
        ErrorCase{"\"\\", "EOF while parsing a string", 2},
        ErrorCase{"\"a\x01z\"", "control character (\\u0000-\\u001F) found while parsing a string",
                  3},
        ErrorCase{std::string("\"a\0\"", 4),
                  "control character (\\u0000-\\u001F) found while parsing a string", 3},
        ErrorCase{R"("\uDC00")", "lone leading surrogate in hex escape", 7},
        ErrorCase{R"("\uD800\u0041")", "lone leading surrogate in hex escape", 13},
        ErrorCase{R"("\uD800x")", "unexpected end of hex escape", 8},
        ErrorCase{R"("\uD800\x")", "unexpected end of hex escape", 9},
        ErrorCase{R"("\uD800)", "EOF while parsing a string", 7},
        // Raw bytes that are not UTF-8 are judged once the string is complete.
        ErrorCase{"\"a\xFF\"", "invalid unicode code point", 4},
        ErrorCase{"\"\xED\xA0\x80\"", "invalid unicode code point", 5},
        ErrorCase{"\"\xC3\"", "invalid unicode code point", 3}));

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += piece;
  return out;
}

TEST(Nesting, LimitIs128ContainersWithoutRecursion) {
  // 127 levels are fine; a ping may carry them in a member it ignores.
  EXPECT_EQ(decode_ok(R"({"type":"ping","x":)" + repeated("[", 126) + repeated("]", 126) + "}"),
            InputMessage{Ping{}});
  expect_error({repeated("[", 128), "recursion limit exceeded", 128});
  expect_error(
      {R"({"type":"ping","x":)" + repeated("{\"a\":", 127) + "1" + repeated("}", 127) + "}",
       "recursion limit exceeded", 19 + 127 * 5 - 4});
  // A million levels is just as cheap: the check stops at the limit.
  expect_error({repeated("[", 1'000'000), "recursion limit exceeded", 128});
}

// ---------------------------------------------------------------------------------------------
// Decoding faults: the column is where the faulty value ends, or where the object or array that
// lacks a member ends.

class RequestFaults : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RequestFaults, ReportMessageAndColumn) {
  expect_error(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RequestFaults,
    ::testing::Values(
        ErrorCase{"5", "invalid type: integer `5`, expected internally tagged enum InputMessage",
                  1},
        ErrorCase{R"("ping")",
                  "invalid type: string \"ping\", expected internally tagged enum InputMessage", 6},
        ErrorCase{"null", "invalid type: null, expected internally tagged enum InputMessage", 4},
        ErrorCase{
            "0e9999999999",
            "invalid type: floating point `0.0`, expected internally tagged enum InputMessage", 12},
        ErrorCase{"{}", "missing field `type`", 2}, ErrorCase{"[]", "missing field `type`", 2},
        ErrorCase{R"({"type":0})", "invalid type: integer `0`, expected variant identifier", 9},
        ErrorCase{"[0]", "invalid type: integer `0`, expected variant identifier", 2},
        ErrorCase{R"({"type":"pong"})",
                  "unknown variant `pong`, expected one of `execute`, `ping`, `test_accessibility`",
                  14},
        // columns count bytes: "é" is two
        ErrorCase{"{\"type\":\"ping\xC3\xA9\"}",
                  "unknown variant `ping\xC3\xA9`, expected one of `execute`, `ping`, "
                  "`test_accessibility`",
                  16},
        ErrorCase{R"({"type":"ping","type":"ping"})", "duplicate field `type`", 28},
        ErrorCase{R"({"type":"execute"})", "missing field `actions`", 18},
        ErrorCase{R"({"type":"execute","actions":null})", "invalid type: null, expected a sequence",
                  32},
        ErrorCase{R"({"type":"execute","actions":{}})", "invalid type: map, expected a sequence",
                  30},
        ErrorCase{R"({"type":"execute","actions":[],"actions":[]})", "duplicate field `actions`",
                  43},
        ErrorCase{R"(["execute"])",
                  "invalid length 0, expected struct variant InputMessage::Execute with 1 element",
                  11},
        ErrorCase{R"(["execute",[],1])", "invalid length 2, expected 1 element in sequence", 16},
        ErrorCase{R"(["ping",1])", "invalid length 1, expected 0 elements in sequence", 10},
        // whole value first, then what follows it, then tags and members
        ErrorCase{R"({"type":"nope","x":[1,]})", "trailing comma", 23},
        ErrorCase{R"({"type":"nope"} x)", "trailing characters", 17}));

// Actions sit at column 29 + their own column inside this frame.
constexpr std::string_view kActionFrame = R"({"type":"execute","actions":[)";

ErrorCase action_case(std::string action, std::string error, int column_in_action) {
  return ErrorCase{std::string(kActionFrame) + action + "]}", std::move(error),
                   static_cast<int>(kActionFrame.size()) + column_in_action};
}

class ActionFaults : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ActionFaults, ReportMessageAndColumn) {
  expect_error(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Tags, ActionFaults,
    ::testing::Values(
        action_case("5",
                    "invalid type: integer `5`, expected internally tagged enum SequenceAction", 1),
        action_case("{}", "missing field `type`", 2),
        action_case(R"({"type":4})",
                    "invalid value: integer `4`, expected variant index 0 <= i < 4", 9),
        action_case(R"({"type":-1})", "invalid type: integer `-1`, expected variant identifier",
                    10),
        action_case(R"({"type":-0})",
                    "invalid type: floating point `-0.0`, expected variant identifier", 10),
        action_case(R"({"type":1.5})",
                    "invalid type: floating point `1.5`, expected variant identifier", 11),
        action_case(R"({"type":true})", "invalid type: boolean `true`, expected variant identifier",
                    12),
        action_case(R"({"type":null})", "invalid type: null, expected variant identifier", 12),
        action_case(R"({"type":[]})", "invalid type: sequence, expected variant identifier", 10),
        action_case(R"({"type":{}})", "invalid type: map, expected variant identifier", 10),
        action_case(R"({"type":"press"})",
                    "unknown variant `press`, expected one of `key_press`, `paste_text`, "
                    "`paste_image`, `wait`",
                    15),
        action_case(R"({"type":"key_press","type":"wait"})", "duplicate field `type`", 33),
        // The tag is decoded first wherever it stands.
        action_case(R"({"ms":"x","type":"nope"})",
                    "unknown variant `nope`, expected one of `key_press`, `paste_text`, "
                    "`paste_image`, `wait`",
                    23)));

INSTANTIATE_TEST_SUITE_P(
    Members, ActionFaults,
    ::testing::Values(
        action_case(R"({"type":"wait"})", "missing field `ms`", 15),
        action_case(R"({"type":"key_press"})", "missing field `key`", 20),
        action_case(R"({"type":"paste_text","html":"h"})", "missing field `text`", 32),
        action_case(R"({"type":"paste_image"})", "missing field `base64_data`", 22),
        action_case(R"({"type":"wait","ms":-1})", "invalid value: integer `-1`, expected u64", 22),
        action_case(R"({"type":"wait","ms":1.0})",
                    "invalid type: floating point `1.0`, expected u64", 23),
        action_case(R"({"type":"wait","ms":1e2})",
                    "invalid type: floating point `100.0`, expected u64", 23),
        action_case(R"({"type":"wait","ms":18446744073709551616})",
                    "invalid type: floating point `18446744073709552000.0`, expected u64", 40),
        action_case(R"({"type":"wait","ms":-9223372036854775809})",
                    "invalid type: floating point `-9223372036854776000.0`, expected u64", 40),
        action_case(R"({"type":"wait","ms":-9223372036854775808})",
                    "invalid value: integer `-9223372036854775808`, expected u64", 40),
        action_case(R"({"type":"wait","ms":0.000001})",
                    "invalid type: floating point `0.000001`, expected u64", 28),
        action_case(R"({"type":"wait","ms":"a\"\n"})",
                    R"(invalid type: string "a\"\n", expected u64)", 27),
        action_case(R"({"type":"wait","ms":null})", "invalid type: null, expected u64", 24),
        action_case(R"({"type":"wait","ms":false})", "invalid type: boolean `false`, expected u64",
                    25),
        action_case(R"({"type":"key_press","key":5})",
                    "invalid type: integer `5`, expected a string", 27),
        action_case(R"({"type":"key_press","key":"a","modifiers":null})",
                    "invalid type: null, expected a sequence", 46),
        action_case(R"({"type":"key_press","key":"a","modifiers":["cmd",5]})",
                    "invalid type: integer `5`, expected a string", 50),
        action_case(R"({"type":"key_press","key":"a","wait_before_ms":[]})",
                    "invalid type: sequence, expected u64", 49),
        action_case(R"({"type":"paste_text","text":"t","html":5})",
                    "invalid type: integer `5`, expected a string", 40),
        action_case(R"({"type":"paste_text","text":"t","exclude_from_history":1})",
                    "invalid type: integer `1`, expected a boolean", 56),
        action_case(R"({"type":"paste_image","base64_data":"","exclude_from_history":"true"})",
                    R"(invalid type: string "true", expected a boolean)", 68),
        action_case(R"({"type":"paste_text","text":"t","exclude_from_history":null})",
                    "invalid type: null, expected a boolean", 59),
        action_case(R"({"type":"paste_image","base64_data":"","exclude_from_history":[]})",
                    "invalid type: sequence, expected a boolean", 64),
        action_case(R"({"type":"paste_text","text":"t","exclude_from_history":true,)"
                    R"("exclude_from_history":true})",
                    "duplicate field `exclude_from_history`", 87),
        action_case(R"({"type":"key_press","key":"a","key":7})", "duplicate field `key`", 37),
        action_case(R"({"type":"wait","ms":1,"ms":2})", "duplicate field `ms`", 28),
        // Members in the order they stand: the bad first "ms" fails before the duplicate.
        action_case(R"({"ms":"x","type":"wait","ms":1})",
                    R"(invalid type: string "x", expected u64)", 9),
        // A duplicate fails before its value is looked at.
        action_case(R"({"type":"wait","ms":1,"ms":"x"})", "duplicate field `ms`", 30)));

INSTANTIATE_TEST_SUITE_P(
    ArrayForm, ActionFaults,
    ::testing::Values(
        action_case("[]", "missing field `type`", 2),
        action_case(
            R"(["key_press"])",
            "invalid length 0, expected struct variant SequenceAction::KeyPress with 3 elements",
            13),
        action_case(
            R"(["paste_text"])",
            "invalid length 0, expected struct variant SequenceAction::PasteText with 3 elements",
            14),
        action_case(
            R"(["paste_image"])",
            "invalid length 0, expected struct variant SequenceAction::PasteImage with 2 elements",
            15),
        action_case(R"(["wait"])",
                    "invalid length 0, expected struct variant SequenceAction::Wait with 1 element",
                    8),
        action_case(R"(["wait",1,2])", "invalid length 2, expected 1 element in sequence", 12),
        action_case(R"(["key_press","a",[],1,2])",
                    "invalid length 4, expected 3 elements in sequence", 24),
        // The history flag is given by name only.
        action_case(R"(["paste_text","t",null,0,true])",
                    "invalid length 4, expected 3 elements in sequence", 30),
        action_case(R"(["paste_image","QUJD",0,true])",
                    "invalid length 3, expected 2 elements in sequence", 29),
        action_case(R"([3,"x"])", R"(invalid type: string "x", expected u64)", 6),
        // members are checked before the count
        action_case(R"(["wait","x",1])", R"(invalid type: string "x", expected u64)", 11)));

TEST(DecodingFaults, HugeValuesStayBounded) {
  // A million-digit integer overflows the floating point range.
  expect_error({repeated("1", 1'000'000), "number out of range", 1'000'000});
  expect_error({"0." + repeated("0", 1'000'000) + "1",
                "invalid type: floating point `0.0`, expected internally "
                "tagged enum InputMessage",
                1'000'003});
  const std::string long_text = repeated("x", 1'000'000);
  expect_error(action_case(R"({"type":"wait","ms":")" + long_text + "\"}",
                           "invalid type: string \"" + long_text + "\", expected u64",
                           22 + 1'000'000));
}

// Found floats are shown in plain decimal notation with the shortest digits that read back as
// the same double, never with an exponent.
TEST(DecodingFaults, FloatTextIsShortestPlainDecimal) {
  const std::string zeros_300(300, '0');
  const struct {
    double value;
    std::string text;
  } cases[] = {
      {1.0, "1.0"},
      {100.0, "100.0"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123.456, "123.456"},
      {0.000001, "0.000001"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {18446744073709551616.0, "18446744073709552000.0"},
      {-9223372036854775809.0, "-9223372036854776000.0"},
      {9007199254740993.0, "9007199254740992.0"},
      {1e300, "1" + zeros_300 + ".0"},
      {1e23, "100000000000000000000000.0"},
      {5e-324, "0." + std::string(323, '0') + "5"},
      {1.7976931348623157e308, "17976931348623157" + std::string(292, '0') + ".0"},
      // Powers of two, whose lower neighbour is closer than the upper one: the correctly
      // rounded text of the shortest length does not read back, the one a unit above does.
      {0x1p-24, "0.00000005960464477539063"},
      {0x1p89, "618970019642690200000000000.0"},
  };
  for (const auto& c : cases) {
    json::Number number;
    number.kind = json::Number::Kind::F64;
    number.f64 = c.value;
    EXPECT_EQ(json::describe_number(number), "floating point `" + c.text + "`") << c.text;
  }
}

// ---------------------------------------------------------------------------------------------
// Accepted requests

TEST(Requests, PingInItsForms) {
  for (const std::string line :
       {R"({"type":"ping"})", R"({"type":"ping","id":1,"id":2})", R"(["ping"])",
        " \t{ \"type\" : \"ping\" }\r \n", R"({"\u0074ype":"ping"})"}) {
    EXPECT_EQ(decode_ok(line), InputMessage{Ping{}}) << line;
  }
  EXPECT_EQ(decode_ok(R"({"x":[],"type":"test_accessibility"})"),
            InputMessage{TestAccessibility{}});
  EXPECT_EQ(decode_ok(R"({"type":"execute","actions":[]})"), InputMessage{Execute{}});
}

TEST(Requests, KeyPressDefaultsAndIntegerTag) {
  const std::vector<SequenceAction> expected = {KeyPress{"a", {}, kDefaultWaitBeforeMs}};
  EXPECT_EQ(decode_actions(R"({"type":"execute","actions":[{"type":"key_press","key":"a"}]})"),
            expected);
  EXPECT_EQ(decode_actions(R"({"type":"execute","actions":[{"type":0,"key":"a"}]})"), expected);
  EXPECT_EQ(decode_actions(R"(["execute",[["key_press","a"]]])"), expected);
}

TEST(Requests, EveryMemberWithUnknownOnesIgnored) {
  const auto actions = decode_actions(
      R"({"id":"r1","actions":[)"
      R"({"type":"key_press","key":"v","modifiers":["cmd","shift"],"wait_before_ms":0,"note":{"a":[1]}},)"
      R"({"wait_before_ms":7,"type":"paste_text","html":"<b>x</b>","text":"x"},)"
      R"({"type":"paste_text","text":"y","html":null},)"
      R"({"type":2,"base64_data":"QUJD","wait_before_ms":18446744073709551615},)"
      R"({"type":"wait","ms":0}],"type":"execute"})");
  const std::vector<SequenceAction> expected = {
      KeyPress{"v", {"cmd", "shift"}, 0},
      PasteText{"x", "<b>x</b>", 7},
      PasteText{"y", std::nullopt, kDefaultWaitBeforeMs},
      PasteImage{"QUJD", UINT64_MAX},
      Wait{0},
  };
  EXPECT_EQ(actions, expected);
}

// Absent is false; the flag is read on both paste actions and leaves their other members be.
TEST(Requests, ExcludeFromHistoryOnBothPasteActions) {
  const auto actions = decode_actions(
      R"({"type":"execute","actions":[)"
      R"({"type":"paste_text","text":"a","exclude_from_history":true},)"
      R"({"type":"paste_text","text":"b","html":"<b>b</b>","wait_before_ms":3,"exclude_from_history":false},)"
      R"({"type":"paste_text","text":"c"},)"
      R"({"exclude_from_history":true,"type":"paste_image","base64_data":"QUJD"},)"
      R"({"type":"paste_image","base64_data":"QUJD","exclude_from_history":false},)"
      R"({"type":"paste_image","base64_data":"QUJD","wait_before_ms":0},)"
      R"({"type":"key_press","key":"a","exclude_from_history":"ignored where not declared"}]})");
  const std::vector<SequenceAction> expected = {
      PasteText{"a", std::nullopt, kDefaultWaitBeforeMs, true},
      PasteText{"b", "<b>b</b>", 3, false},
      PasteText{"c", std::nullopt, kDefaultWaitBeforeMs, false},
      PasteImage{"QUJD", kDefaultWaitBeforeMs, true},
      PasteImage{"QUJD", kDefaultWaitBeforeMs, false},
      PasteImage{"QUJD", 0, false},
      KeyPress{"a", {}, kDefaultWaitBeforeMs},
  };
  EXPECT_EQ(actions, expected);
}

TEST(Requests, ArrayFormMatchesObjectForm) {
  const auto array_form = decode_actions(
      R"(["execute",[["key_press","a",["cmd"],5],["paste_text","t",null],[1,"u","<i>u</i>",0],)"
      R"(["paste_image","QUJD"],[3,9]]])");
  const auto object_form = decode_actions(
      R"({"type":"execute","actions":[{"type":"key_press","key":"a","modifiers":["cmd"],"wait_before_ms":5},)"
      R"({"type":"paste_text","text":"t"},{"type":"paste_text","text":"u","html":"<i>u</i>","wait_before_ms":0},)"
      R"({"type":"paste_image","base64_data":"QUJD"},{"type":"wait","ms":9}]})");
  EXPECT_EQ(array_form, object_form);
  EXPECT_EQ(array_form.size(), 5u);
}

TEST(Requests, StringEscapesAreResolved) {
  const auto actions =
      decode_actions(R"({"type":"execute","actions":[{"type":"paste_text",)"
                     R"("text":"caf\u00e9 \ud83d\ude00 \"q\" \\ \/ \b\f\n\r\t \u0000 é"}]})");
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(
      std::get<PasteText>(actions[0]).text,
      "caf\xC3\xA9 \xF0\x9F\x98\x80 \"q\" \\ / \b\f\n\r\t " + std::string(1, '\0') + " \xC3\xA9");
}

}  // namespace
}  // namespace inkpress
