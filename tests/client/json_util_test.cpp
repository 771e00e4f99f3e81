#include <gtest/gtest.h>

#include "client/ark_error.h"
#include "client/json_util.h"
#include "client/key_mask.h"
#include "client/log_text.h"
#include "support/key_forms.h"
#include "support/qt_print.h"

using namespace lumitrel;

namespace {

// Returns an empty string when parsing succeeds, so a missing exception shows up as a failed
// comparison in the caller.
QString error_of(const QString& text) {
  try {
    parse_json_loose(text);
  } catch (const ArkError& e) {
    return e.message();
  }
  return QString();
}

}  // namespace

TEST(ParseJsonLoose, EmptyObjectAndErrors) {
  EXPECT_EQ(parse_json_loose(""), Json::object());
  EXPECT_EQ(parse_json_loose(" \n\t\u3000"), Json::object());
  const Json obj = parse_json_loose(R"( {"b": 1, "a": {"z": 2, "y": 3}} )");
  EXPECT_EQ(obj.dump(), R"({"b":1,"a":{"z":2,"y":3}})");  // document order kept
  EXPECT_EQ(error_of("[1, 2]"), "高级 JSON 必须是对象（{...}）");
  EXPECT_EQ(error_of("\"text\""), "高级 JSON 必须是对象（{...}）");
  // The place in lines and characters as the user sees them, in Chinese.
  const QString hint = "有误：请检查引号、逗号与括号（键名需用双引号，最后一项后不能有逗号）";
  EXPECT_EQ(error_of("{\"a\": }"), "高级 JSON 第 1 行第 7 列" + hint);
  EXPECT_EQ(error_of("\n{\"seed\": 1,\n \"尺寸\": \"2K\",\n}"), "高级 JSON 第 4 行第 1 列" + hint);
  EXPECT_EQ(error_of("{\"提示\": 1 2}"), "高级 JSON 第 1 行第 10 列" + hint);
  EXPECT_EQ(error_of("{\"a\": \"open"), "高级 JSON 不完整：缺少结尾的引号、} 或 ]");
}

TEST(DeepGet, FirstResolvingPathWins) {
  const Json v =
      Json::parse(R"({"id": null, "data": {"id": "x", "list": [{"id": 1}]}, "zero": 0})");
  // A member holding null counts as found, so the search stops at "id" and never reaches
  // "data.id", which holds "x".
  const Json* r = deep_get(v, {"id", "data.id"});
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->is_null());
  EXPECT_EQ(*deep_get(v, {"missing", "data.id"}), "x");
  EXPECT_EQ(*deep_get(v, {"zero"}), 0);
  EXPECT_EQ(deep_get(v, {"data.list.0.id", "data.id.more"}), nullptr);  // arrays are not indexed
  EXPECT_EQ(deep_get(Json::array({1}), {"0"}), nullptr);
}

TEST(FindFirstMediaUrl, DocumentOrderAndNameRule) {
  struct Row {
    const char* json;
    std::optional<QString> expected;
  };
  const std::vector<Row> rows = {
      {R"({"url": "ftp://x", "content": {"image_url": "https://a/1.png"}})",
       QString("https://a/1.png")},
      {R"({"link": "https://a/1.png"})", std::nullopt},
      {R"({"b": {"video_url": "http://v/1.mp4"}, "a": {"url": "https://first"}})",
       QString("http://v/1.mp4")},
      {R"([{"x": 1}, {"File": "https://f"}])", QString("https://f")},
      {R"({"URL": "HTTPS://upper"})", std::nullopt},
      {R"({"thumbnail_image": "https://t", "url": "https://u"})", QString("https://t")},
      {R"("https://bare")", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(find_first_media_url(Json::parse(row.json)), row.expected) << row.json;
  }
}

TEST(LeftChars, CountsCodePoints) {
  // The emoji is one code point but two UTF-16 units, so the expected QString has size 3; counting
  // units would split the pair.
  EXPECT_EQ(left_chars(QString::fromUtf8("a😀b"), 2), QString::fromUtf8("a😀"));
  EXPECT_EQ(left_chars("中文字", 2), "中文");
  EXPECT_EQ(left_chars("ab", 5), "ab");
}

TEST(JsonDepth, DeepNestingIsRefusedNotRecursedInto) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The limit itself is still accepted; one level more is refused.
  EXPECT_TRUE(try_parse_json(nested(kMaxJsonDepth)).has_value());
  EXPECT_FALSE(try_parse_json(nested(kMaxJsonDepth + 1)).has_value());
  // A response of a million brackets would overflow any recursive walk.
  EXPECT_FALSE(try_parse_json(nested(1000000)).has_value());
  // Brackets inside strings do not count.
  EXPECT_TRUE(try_parse_json(R"({"a":")" + std::string(5000, '[') + R"(\"["})").has_value());
  try {
    // The outer object satisfies the rule that the top level is an object, so the message must
    // come from the parsing failure.
    parse_json_loose(QString::fromStdString("{\"a\":" + nested(100000) + "}"));
    FAIL();
  } catch (const ArkError& e) {
    EXPECT_TRUE(e.message().startsWith("高级 JSON 解析失败：")) << e.message();
  }
}

// Many tiny values cost far more memory parsed than as text: over the limit
// the answer is not taken, and the check itself stays linear.
TEST(JsonUtil, AnswersWithTooManyValuesAreRefused) {
  std::string many = "[";
  // The loop adds kMaxJsonValues objects and the closing piece one more, so the elements alone
  // exceed the limit by one.
  for (size_t i = 0; i < lumitrel::kMaxJsonValues; ++i) many += "{},";
  many += "{}]";
  EXPECT_EQ(lumitrel::try_parse_json(many), std::nullopt);
  std::string fine = "{\"a\":\"[,,,{\",\"b\":[";
  for (int i = 0; i < 1000; ++i) fine += "1,";
  fine += "2]}";
  const auto parsed = lumitrel::try_parse_json(fine);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ((*parsed)["b"].size(), 1001u);
  EXPECT_EQ((*parsed)["a"], "[,,,{") << "commas and brackets inside strings do not count";
}

// The key never survives into a log line: whole, echoed JSON-escaped or
// percent-encoded, or cut off at either end of a shortened text.
TEST(MaskSecrets, EveryFormOfTheKey) {
  const QString key = "sk-live-0123456789abcdefghijklmnop";
  // Pieces count from either end of the key: a head of 15 characters and a tail of 18 are masked,
  // while the 7 of "sk-live" stay. Escapes match with hex digits in either case, as in %2D and
  // %2d. A Bearer token is masked even when it is not the key.
  const std::vector<std::pair<QString, QString>> rows = {
      {"key " + key + " end", "key *** end"},
      {R"({"echo":"sk\u002dlive\u002d0123456789abcdefghijklmnop"})", R"({"echo":"***"})"},
      {R"({"echo":"\u0073\u006B-live-0123456789abcdefghijklmnop"})", R"({"echo":"***"})"},
      {"q=sk%2Dlive%2d0123456789abcdefghijklmnop&x=1", "q=***&x=1"},
      {"body cut here: sk-live-0123456", "body cut here: ***"},
      {"body cut here: sk-live-0123456…", "body cut here: ***…"},
      {"89abcdefghijklmnop\"} rest", "***\"} rest"},
      {"seven: sk-live", "seven: sk-live"},  // too short a piece to be the key
      {"Authorization: Bearer abc.def", "Authorization: Bearer ***"},
      {"nothing here", "nothing here"},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(mask_secrets(in, key), out) << in.toStdString();
}

// Each form of the key a service might echo, in a text as it is logged and
// inside a JSON text as it is kept: none of it is left, read in any way,
// and the words around it stay.
TEST(MaskSecrets, TheKeyInEveryEncoding) {
  const QString key = lumitrel::test::kEchoedKey;
  for (const auto& [name, form] : lumitrel::test::key_forms(key)) {
    SCOPED_TRACE(name);
    for (const QString& text : {QStringLiteral("said: ") + form + QStringLiteral(" (end)"),
                                QStringLiteral(R"({"error":{"message":"said: )") + form +
                                    QStringLiteral(R"x( (end)"}})x")}) {
      ASSERT_FALSE(lumitrel::test::key_found(text.toUtf8(), key).isEmpty()) << "the test's own";
      const QString masked = mask_secrets(text, key);
      EXPECT_EQ(lumitrel::test::key_found(masked.toUtf8(), key), QStringList()) << masked;
      // (A Base64 text keeps the characters that carry bits of its neighbours.)
      EXPECT_TRUE(masked.startsWith(QStringLiteral("said: ")) || masked.contains(u"said: "));
      EXPECT_TRUE(masked.contains(u"***") && masked.contains(u" (end)")) << masked;
      const std::string bytes = text.toStdString();
      EXPECT_TRUE(KeyMask::of(key)->found_in(bytes));
      EXPECT_FALSE(KeyMask::of(key)->found_in(masked.toStdString()));
    }
  }
  // Ordinary text, escaped or not, is left as it is.
  for (const QString& text :
       {QStringLiteral(R"(a\u0041 %41 &#65; QWxhZGRpbjpvcGVuIHNlc2FtZQ== ak-7Qx9fLm2 end)"),
        QStringLiteral("Bearer")}) {
    EXPECT_EQ(mask_secrets(text, key), text);
    EXPECT_FALSE(KeyMask::of(key)->found_in(text.toStdString()));
  }
}
