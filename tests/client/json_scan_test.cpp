// Reading JSON in place must take exactly the lines a full parser takes and
// find in them what it finds: the journal's reader counts on both (a torn
// line is no line; an escaped prompt is the prompt).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/json_scan.h"
#include "client/json_util.h"
#include "support/qt_print.h"

using namespace lumitrel;
using json_scan::Kind;

namespace {

// Lines in the shapes the journal holds, with the escapes a prompt may bring.
const std::vector<std::string> kLines = {
    R"({"type":"attempt","run":"20260105-090000-8298","mode":"图片生成","model":"seedream-4-5-251128","job":12,"rep":3,"inputs":{"prompt":"雪山 \"湖泊\"\n倒影 \\ \u00e9\ud83d\ude00","negative_prompt":"","size":"2K","guidance_scale":2.5,"watermark":false,"extra_json":"{\"seed\":1}","seed":-1014138929,"images":["a.png","b.png"],"story":{"name":"海边","shot":2}},"state":"succeeded","file":"img_012_03.jpeg","files":["img_012_03.jpeg"],"error":"","start":"2026-01-05T09:00:00+08:00","end":"2026-01-05T09:00:05+08:00","usage":{"images":1},"cost":0.04,"currency":"USD"})",
    R"( { "type" : "task" , "run":"R","job":1,"rep":1,"task_id":"cgt-1","flex":null,"n":[1,-0.5,2e3,1E-2,0,{"a":[]}],"t":true } )",
    R"({"type":"run","settings":{},"list":[],"count":1,"kind":"batch","text":"\/\b\f\r\t\u0041"})",
};

// Single-byte changes of an ASCII byte (so the text stays UTF-8, which the
// full parser alone checks): every one either reads the same in both or is
// refused by both.
std::vector<std::string> mutations(const std::string& line) {
  std::vector<std::string> out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (static_cast<unsigned char>(line[i]) >= 0x80) continue;
    out.push_back(line.substr(0, i));  // torn here
    std::string cut = line;
    cut.erase(i, 1);
    out.push_back(cut);
    for (char c : std::string("{}[]\",:\\ 0-.eu\n")) {
      std::string changed = line;
      changed[i] = c;
      out.push_back(changed);
    }
  }
  return out;
}

// What the in-place reader found, as a full parser would give it.
std::optional<Json> as_json(const json_scan::Value& v) {
  switch (v.kind) {
    case Kind::String:
      return Json(v.text());
    case Kind::Number:
      if (auto i = v.integer()) return Json(*i);
      if (auto d = v.number()) return Json(*d);
      return std::nullopt;
    case Kind::True:
      return Json(true);
    case Kind::False:
      return Json(false);
    case Kind::Null:
      return Json(nullptr);
    case Kind::Object:
    case Kind::Array:
      return try_parse_json(v.raw);
    case Kind::None:
      break;
  }
  return std::nullopt;
}

}  // namespace

TEST(JsonScan, TakesTheLinesAFullParserTakesAndFindsTheSameInThem) {
  size_t taken = 0, refused = 0;
  for (const std::string& line : kLines) {
    std::vector<std::string> texts = mutations(line);
    texts.push_back(line);
    for (const std::string& text : texts) {
      const std::optional<Json> full = try_parse_json(text);
      const bool object = full && full->is_object();
      json_scan::Object scan;
      const bool ok = scan.parse(text);
      // Two members of one name: which one a full parser keeps is its own affair.
      size_t members = 0;
      scan.for_each([&](const std::string&, const json_scan::Value&) { ++members; });
      if (object && ok && members != full->size()) continue;
      ASSERT_EQ(ok, object) << text;
      if (!ok) {
        ++refused;
        continue;
      }
      ++taken;
      scan.for_each([&](const std::string& name, const json_scan::Value& v) {
        const std::optional<Json> mine = as_json(v);
        ASSERT_TRUE(mine.has_value()) << name << " in " << text;
        const Json& theirs = (*full)[name];
        if (theirs.is_number_float() || mine->is_number_float()) {
          EXPECT_DOUBLE_EQ(mine->get<double>(), theirs.get<double>()) << name << " in " << text;
        } else {
          EXPECT_EQ(*mine, theirs) << name << " in " << text;
        }
      });
    }
  }
  // Both kinds are many: the changes reach the reader's every branch.
  EXPECT_GT(taken, 500u);
  EXPECT_GT(refused, 5000u);
}

TEST(JsonScan, NamedFieldsReadAsTheJournalReadsThem) {
  json_scan::Object o;
  ASSERT_TRUE(o.parse(kLines[0]));
  EXPECT_EQ(o.str("type"), "attempt");
  EXPECT_EQ(o.integer("job"), 12);
  EXPECT_EQ(o.integer("cost", -1), -1) << "a fraction is no integer";
  EXPECT_DOUBLE_EQ(o.real("cost"), 0.04);
  EXPECT_EQ(o.str("job"), "") << "a number is no string";
  EXPECT_EQ(o.strings("files"), QStringList{"img_012_03.jpeg"});
  EXPECT_FALSE(o.get("absent"));
  json_scan::Object in;
  ASSERT_TRUE(in.parse(o.get("inputs")));
  EXPECT_EQ(in.str("prompt"), QString::fromUtf8("雪山 \"湖泊\"\n倒影 \\ é\xF0\x9F\x98\x80"));
  EXPECT_EQ(in.get("seed").integer(), -1014138929);
  EXPECT_FALSE(in.flag("watermark"));
  EXPECT_EQ(in.strings("images"), (QStringList{"a.png", "b.png"}));
  json_scan::Object story;
  ASSERT_TRUE(story.parse(in.get("story")));
  EXPECT_EQ(story.integer("shot"), 2);

  // The last of two members of one name holds, and an escaped name is its name.
  ASSERT_TRUE(o.parse(R"({"run":"a","\u0072un":"b","job":1,"job":2})"));
  EXPECT_EQ(o.str("run"), "b");
  EXPECT_EQ(o.integer("job"), 2);
  // Past 64 levels a line is none the program wrote.
  ASSERT_TRUE(o.parse("{\"a\":" + std::string(60, '[') + std::string(60, ']') + "}"));
  EXPECT_FALSE(o.parse("{\"a\":" + std::string(100, '[') + std::string(100, ']') + "}"));
  // A lone half of a surrogate pair is no JSON.
  EXPECT_FALSE(o.parse(R"({"p":"a\ud800b"})"));
  EXPECT_FALSE(o.parse(R"({"p":"a\udc00b"})"));
}

// Bytes that are not UTF-8 make no text of a JSON writer: a line holding
// them is refused as a full parser refuses it, wherever they stand (in a
// long run of text read sixteen bytes at a time, in its last few bytes, in a
// member's name), and every well-formed character, one to four bytes, reads.
TEST(JsonScan, TakesTheTextAFullParserTakesWhateverItsBytes) {
  const std::vector<std::string> lines = {
      R"({"type":"attempt","run":"R","job":1,"rep":1,"state":"failed","inputs":{"prompt":"一只橘猫坐在窗台上，电影感光线，ñ é ß 😀 𝄞 end"}})",
      R"({"名字":"短","é":"ÿ","k":"ab😀"})",
  };
  size_t taken = 0, refused = 0;
  for (const std::string& line : lines) {
    ASSERT_TRUE(try_parse_json(line).has_value());
    std::vector<std::string> texts{line};
    for (size_t i = 0; i < line.size(); ++i) {
      if (static_cast<unsigned char>(line[i]) < 0x80) continue;
      std::string cut = line;
      cut.erase(i, 1);  // a sequence left short, or a stray continuation byte
      texts.push_back(cut);
      for (const unsigned char b : {0x22, 0x41, 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                    0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF}) {
        std::string changed = line;
        changed[i] = static_cast<char>(b);
        texts.push_back(changed);
      }
    }
    // Surrogates, overlong forms and code points past U+10FFFF, written out in full.
    for (const char* bad : {"\xED\xA0\x80", "\xED\xBF\xBF", "\xC0\xAF", "\xE0\x80\xAF",
                            "\xF0\x80\x80\xAF", "\xF4\x90\x80\x80", "\xF7\xBF\xBF\xBF"}) {
      std::string changed = line;
      changed.insert(changed.find("\"R\"") != std::string::npos ? changed.find("\"R\"") + 1 : 2,
                     bad);
      texts.push_back(changed);
    }
    for (const std::string& text : texts) {
      const std::optional<Json> full = try_parse_json(text);
      json_scan::Object scan;
      const bool ok = scan.parse(text);
      ASSERT_EQ(ok, full && full->is_object()) << testing::PrintToString(text);
      ++(ok ? taken : refused);
      if (!ok) continue;
      scan.for_each([&](const std::string& name, const json_scan::Value& v) {
        if (v.is_string()) {
          EXPECT_EQ(v.text(), (*full)[name].get<std::string>()) << name;
        }
      });
    }
  }
  EXPECT_GT(taken, 100u);
  EXPECT_GT(refused, 1000u);
}
