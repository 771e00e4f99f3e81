#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unicode/ucnv.h>

#include <QFile>

#include "catalogue/catalogue.h"
#include "client/ark_error.h"
#include "engine/form/setting_table.h"
#include "engine/inputs/intake.h"
#include "engine/inputs/prompt_template.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"

using namespace lumitrel;
using lumitrel::test::TempDir;

namespace {

// GBK needs at most two bytes for a UTF-16 unit, so the buffer cannot run short. ICU calls do
// nothing once status holds an error, so the one check at the end covers opening and converting
// alike.
QByteArray to_gbk(const QString& text) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open("GBK", &status);
  QByteArray out(text.size() * 2 + 8, '\0');
  const int32_t n = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()),
                                    reinterpret_cast<const UChar*>(text.utf16()),
                                    static_cast<int32_t>(text.size()), &status);
  ucnv_close(conv);
  EXPECT_TRUE(U_SUCCESS(status));
  out.truncate(n);
  return out;
}

// Turns a refusal into a value that can be compared. When nothing is thrown, the placeholder
// matches no expected message and the test fails; exceptions of another type pass through to
// gtest.
QString error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const ArkError& e) {
    return e.message();
  }
  return QStringLiteral("<no error>");
}

struct IntakeTest : ::testing::Test {
  TempDir dir;
  Form form;
  // collect_jobs branches on both modes, so a test starts from edit mode with text as the video
  // input and changes only what it is about.
  void SetUp() override {
    form.var_mode.set_text(MODE_EDIT);
    form.var_video_input_mode.set_text(VIDEO_INPUT_TEXT);
  }
  // Returns the path so that the call can stand as an argument. A name used again replaces the
  // earlier content, which the block test relies on.
  QString file(const QString& name, const QByteArray& bytes) {
    TempDir::write(dir.file(name), bytes);
    return dir.file(name);
  }
  QStringList prompts_of(const std::vector<Job>& jobs) {
    QStringList out;
    for (const auto& j : jobs) out << j.prompt;
    return out;
  }
  QStringList urls_of(const std::vector<Job>& jobs) {
    QStringList out;
    // A job without a source keeps its place through a placeholder, so this list still lines up
    // with prompts_of.
    for (const auto& j : jobs)
      out << (j.source.isEmpty() ? QStringLiteral("<none>") : j.source_text());
    return out;
  }
};

}  // namespace

TEST_F(IntakeTest, ReadLinesEncodingsAndLineEnds) {
  const QStringList expected{"第一行", "second", "三"};
  struct Row {
    const char* name;
    QByteArray bytes;
  };
  const std::vector<Row> rows = {
      {"lf.txt", QString("第一行\nsecond\n\n三\n").toUtf8()},
      {"crlf.txt", QString("第一行\r\nsecond\r\n\r\n三").toUtf8()},
      {"cr.txt", QString("第一行\rsecond\r\r三\r").toUtf8()},
      {"bom.txt", "\xEF\xBB\xBF" + QString("第一行\nsecond\n三").toUtf8()},
      {"gbk.txt", to_gbk("第一行\r\n second\t\n\u3000三\u3000\n")},
      {"spaces.txt", QString("  第一行 \t\n\u00A0second\u3000\n   \n三").toUtf8()},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(read_lines(file(row.name, row.bytes)), expected) << row.name;
  }
  EXPECT_TRUE(read_lines(file("empty.txt", "")).isEmpty());
  // Bytes that are not strict UTF-8 move on to GBK: here a lead byte without its continuation.
  EXPECT_EQ(read_lines(file("cut.txt", "ab\xC4\xE3")), QStringList{"ab你"});
  EXPECT_EQ(read_lines(file("emoji.txt", "\xF0\x9F\x98\x80")),
            QStringList{QString::fromUtf8("\xF0\x9F\x98\x80")});

  // A folder and a missing file are refused with the path as given and why.
  EXPECT_EQ(error_of([&] { read_lines(dir.path()); }),
            "无法读取文本：" + dir.path() + "（是文件夹，不是文本文件）");
  EXPECT_EQ(error_of([&] { read_lines("nope/x.txt"); }), "无法读取文本：nope/x.txt（文件不存在）");
}

// Files are read a block (1 MiB) at a time: a character, a CR LF or a GBK pair
// cut by a block's end reads as in a whole file, and bytes that are not UTF-8
// only after the first block still make all of it GBK.
TEST_F(IntakeTest, LinesCutByTheReadingBlocks) {
  constexpr qsizetype kBlock = qsizetype{1} << 20;
  const QString tail = QStringLiteral("第二\r\n末");
  for (const bool gbk : {false, true}) {
    // start is the offset of the tail's first byte: start - 1 filler bytes and one line feed come
    // before it. At kBlock - 7 the UTF-8 tail has six bytes of text and the CR in the first block
    // and the LF in the second; in GBK that cut comes at kBlock - 5. At kBlock + 1 the first block
    // holds nothing but filler, so the encoding shows only in the second.
    for (qsizetype start = kBlock - 8; start <= kBlock + 1; ++start) {
      const QByteArray filler(start - 1, 'x');
      const QByteArray bytes = filler + '\n' + (gbk ? to_gbk(tail) : tail.toUtf8());
      const QString path = file("cut.txt", bytes);
      const QStringList expected{QString::fromLatin1(filler), "第二", "末"};
      EXPECT_EQ(read_lines(path), expected) << (gbk ? "GBK " : "UTF-8 ") << start;
      QStringList utf8;
      // This reader hands out UTF-8 bytes whatever the file's encoding was, so the GBK files must
      // match the same expected text.
      for (const QByteArray& line : read_utf8_lines(path)) utf8 << QString::fromUtf8(line);
      EXPECT_EQ(utf8, expected) << (gbk ? "GBK " : "UTF-8 ") << start;
    }
  }
}

// Files a user can meet that are not what they seem: Notepad's "Unicode",
// bytes that no GBK table defines, binaries, devices, pipes, huge files.
TEST_F(IntakeTest, HostileAndUnusualTextFiles) {
  const QStringList expected{"第一行", "second", "三"};
  auto utf16 = [](bool little, const QString& text) {
    QByteArray out(little ? "\xFF\xFE" : "\xFE\xFF", 2);
    for (QChar ch : text) {
      const char hi = static_cast<char>(ch.unicode() >> 8),
                 lo = static_cast<char>(ch.unicode() & 0xFF);
      out.append(little ? lo : hi);
      out.append(little ? hi : lo);
    }
    return out;
  };
  EXPECT_EQ(read_lines(file("u16le.txt", utf16(true, "第一行\r\nsecond\r\n\r\n三\r\n"))), expected);
  EXPECT_EQ(read_lines(file("u16be.txt", utf16(false, "第一行\nsecond\n三"))), expected);
  EXPECT_EQ(read_lines(file("gbk-euro-free.txt", to_gbk("第一行\nsecond\n三"))), expected);

  const QString link = dir.file("link.txt");
  ASSERT_TRUE(QFile::link(file("target.txt", "第一行\nsecond\n三"), link));
  EXPECT_EQ(read_lines(link), expected) << "a link to a regular file is read";

  QByteArray odd = utf16(true, "ab");
  odd.append('x');
  QFile huge(dir.file("huge.txt"));
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  ASSERT_TRUE(huge.resize(kMaxTextFileBytes + 1));  // sparse: costs no disk
  huge.close();
  const QString fifo = dir.file("fifo.txt");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

  // What is not text says so; what cannot be read at all says why, and
  // never that decoding failed. The same for every reader of a list.
  const QString kNotText = "（尝试 utf-8/gbk 失败）";
  const struct {
    const char* why;
    QString path, says;
  } refused[] = {
      {"odd UTF-16", file("odd.txt", odd), kNotText},
      {"NUL bytes without a UTF-16 mark", file("nul.txt", QByteArray("ab\0cd\n", 6)), kNotText},
      {"single 0x80", file("x80.txt", "ab\x80\n"), kNotText},
      {"single 0xFF", file("xff.txt", "ab\xFF\n"), kNotText},
      {"user-defined area FE50", file("fe50.txt", "\xFE\x50\xFE\x51"), kNotText},
      {"user-defined area A140", file("a140.txt", "\xA1\x40"), kNotText},
      {"user-defined area AAA1", file("aaa1.txt", "\xAA\xA1"), kNotText},
      {"over the size cap", dir.file("huge.txt"), "（超过 256 MB）"},
      {"a pipe", fifo, "（不是普通文件）"},
      {"a device", "/dev/zero", "（不是普通文件）"},
      {"a folder", dir.path(), "（是文件夹，不是文本文件）"},
      {"missing", dir.file("missing.txt"), "（文件不存在）"},
  };
  for (const auto& row : refused) {
    const QString says = "无法读取文本：" + row.path + row.says;
    EXPECT_EQ(error_of([&] { read_lines(row.path); }), says) << row.why;
    EXPECT_EQ(error_of([&] { read_text_utf8(row.path); }), says) << row.why;
    EXPECT_EQ(error_of([&] { read_utf8_lines(row.path); }), says) << row.why;
    // A template's list file is a list too.
    EXPECT_EQ(error_of([&] { parse_vars({"颜色=@" + row.path}, QString()); }), says) << row.why;
  }
}

TEST_F(IntakeTest, TokensAndUrls) {
  EXPECT_EQ(split_tokens(" a, b;c\n\td ,, ;  "), (QStringList{"a", "b", "c", "d"}));
  // Full-width commas and semicolons belong to the token, whereas the ideographic space below does
  // split.
  EXPECT_EQ(split_tokens("a，b；c"), QStringList{"a，b；c"});
  EXPECT_EQ(split_tokens("a\u3000b"), (QStringList{"a", "b"}));
  EXPECT_TRUE(split_tokens("").isEmpty());
  // Found by fuzzing: ":" named Qt's built-in resources, which counted as an existing folder.
  EXPECT_TRUE(parse_url_or_txt(":").isEmpty());
  // A Qt resource path that does not exist counts as no file, so the typed area is used.
  EXPECT_EQ(parse_prompt_list(":/x", "甲"), QStringList{"甲"});

  // The scheme is matched without regard to case, and the token without one is dropped.
  EXPECT_EQ(parse_url_or_txt("https://a/1.png,http://b/2.png;HTTPS://C/3.png\nexample.com/4.png"),
            (QStringList{"https://a/1.png", "http://b/2.png", "HTTPS://C/3.png"}));
  EXPECT_EQ(parse_url_or_txt("https://a/1.png，https://b/2.png"),
            QStringList{"https://a/1.png，https://b/2.png"});
  EXPECT_TRUE(parse_url_or_txt("   ").isEmpty());
  EXPECT_TRUE(parse_url_or_txt(dir.file("missing.txt")).isEmpty());
  // A TXT file gives every line as it is, URL or not.
  const QString txt = file("urls.txt", "https://a/1.png\nnot-a-url\n");
  EXPECT_EQ(parse_url_or_txt("  " + txt + " "), (QStringList{"https://a/1.png", "not-a-url"}));

  // A missing TXT falls back to the area, but one that exists and is blank gives an empty list
  // here; turning to the area in that case is left to collect_jobs.
  EXPECT_EQ(parse_prompt_list(dir.file("missing.txt"), "甲\n\n 乙 \n"), (QStringList{"甲", "乙"}));
  EXPECT_TRUE(parse_prompt_list(file("blank.txt", "\n \n"), "ignored").isEmpty());
}

TEST_F(IntakeTest, EditPairingAndFallback) {
  form.var_edit_urls.set_text("https://a/1.png, https://a/2.png; https://a/3.png");
  form.txt_edit_prompt.set_text("A\nB");
  auto jobs = collect_jobs(form);
  // Prompts pair with URLs by position. The third URL has no line of its own and takes the whole
  // area, both lines included.
  EXPECT_EQ(prompts_of(jobs), (QStringList{"A", "B", "A\nB"}));
  EXPECT_EQ(urls_of(jobs), (QStringList{"https://a/1.png", "https://a/2.png", "https://a/3.png"}));

  // A prompt TXT with two lines and an empty area: the third job takes the stored fallback.
  form.var_prompt_txt.set_text(file("p.txt", "P1\n\nP2\n"));
  form.txt_edit_prompt.set_text("  ");
  form.var_edit_prompt_fallback.set_text(" 默认 ");
  jobs = collect_jobs(form);
  EXPECT_EQ(prompts_of(jobs), (QStringList{"P1", "P2", "默认"}));

  // More prompts than URLs are ignored; no prompt at all is allowed.
  form.var_edit_urls.set_text("https://a/1.png");
  EXPECT_EQ(collect_jobs(form).size(), 1u);
  form.var_prompt_txt.set_text("");
  form.var_edit_prompt_fallback.set_text("");
  // The area is still blank from above, so the TXT, the area and the fallback are now all empty.
  EXPECT_EQ(prompts_of(collect_jobs(form)), QStringList{""});
}

TEST_F(IntakeTest, ImageAndVideoRules) {
  form.var_mode.set_text(MODE_IMAGE);
  form.txt_img_prompt.set_text("一\n\n二\n");
  EXPECT_EQ(prompts_of(collect_jobs(form)), (QStringList{"一", "二"}));
  EXPECT_EQ(urls_of(collect_jobs(form)), (QStringList{"<none>", "<none>"}));
  // A prompt TXT of blank lines: the whole area becomes one prompt.
  form.var_prompt_txt.set_text(file("blank.txt", "\r\n  \r\n"));
  EXPECT_EQ(prompts_of(collect_jobs(form)), QStringList{"一\n\n二"});

  form.var_mode.set_text(MODE_VIDEO);
  form.var_prompt_txt.set_text("");
  form.txt_video_prompt.set_text("p1\np2");
  form.var_video_input_mode.set_text(VIDEO_INPUT_IMAGE);
  form.var_video_image_urls.set_text("https://f/1.png https://f/2.png https://f/3.png");
  auto jobs = collect_jobs(form);
  // Prompts go round here, unlike in edit mode: the third image has index 2, and 2 modulo 2
  // prompts gives p1 again.
  EXPECT_EQ(prompts_of(jobs), (QStringList{"p1", "p2", "p1"}));
  EXPECT_EQ(urls_of(jobs), (QStringList{"https://f/1.png", "https://f/2.png", "https://f/3.png"}));
  form.var_video_image_urls.set_text("https://f/1.png");
  form.txt_video_prompt.set_text("a\nb\nc");
  // The images set the number of jobs, so b and c are dropped.
  EXPECT_EQ(prompts_of(collect_jobs(form)), QStringList{"a"});

  form.var_video_input_mode.set_text(VIDEO_INPUT_TEXT);
  // The image URL is still in the form but does not count in text mode, where each prompt line
  // makes a job.
  EXPECT_EQ(urls_of(collect_jobs(form)), (QStringList{"<none>", "<none>", "<none>"}));
  form.txt_video_prompt.set_text("");
  form.var_video_prompt_fallback.set_text("存储的视频提示");
  EXPECT_EQ(prompts_of(collect_jobs(form)), QStringList{"存储的视频提示"});
}

// The built-in example a tab begins with is never sent unasked: a batch whose
// every prompt is that untouched text is refused, whatever the mode. The same
// words saved in the settings, typed, or read from a TXT are the user's own.
TEST_F(IntakeTest, TheUntouchedExamplePromptIsNoPrompt) {
  auto example = [](const FormValue Form::*area) {
    for (const Setting& s : setting_table()) {
      if (s.area == area) return s.fallback;
    }
    return QString();
  };
  const QString img = example(&Form::txt_img_prompt), video = example(&Form::txt_video_prompt),
                edit = example(&Form::txt_edit_prompt);
  ASSERT_FALSE(img.isEmpty() || video.isEmpty() || edit.isEmpty());
  const QString txt = file("own.txt", img.toUtf8() + "\n");
  // A tab as it stands at a first start: the area and the fallback both the example.
  auto fresh = [&](Form& f, const QString& mode) {
    f.var_mode.set_text(mode);
    f.var_video_input_mode.set_text(VIDEO_INPUT_TEXT);
    f.var_edit_urls.set_text("https://example.com/a.png https://example.com/b.png");
    f.txt_img_prompt.set_text(img);
    f.var_img_prompt_fallback.set_text(img);
    f.txt_video_prompt.set_text(video);
    f.var_video_prompt_fallback.set_text(video);
    f.txt_edit_prompt.set_text(edit);
    f.var_edit_prompt_fallback.set_text(edit);
    f.img_prompt_example = f.video_prompt_example = f.edit_prompt_example = true;
  };
  const struct {
    const char* why;
    QString mode;
    std::function<void(Form&)> change;
    bool refused;
  } rows[] = {
      {"image, untouched", MODE_IMAGE, [](Form&) {}, true},
      {"video, untouched", MODE_VIDEO, [](Form&) {}, true},
      {"edit, untouched", MODE_EDIT, [](Form&) {}, true},
      {"image, the box emptied: the stored example stands in", MODE_IMAGE,
       [](Form& f) { f.txt_img_prompt.set_text(""); }, true},
      {"image-to-video, untouched", MODE_VIDEO,
       [](Form& f) {
         f.var_video_input_mode.set_text(VIDEO_INPUT_IMAGE);
         f.var_video_image_urls.set_text("https://example.com/a.png");
       },
       true},
      {"image, typed", MODE_IMAGE, [](Form& f) { f.txt_img_prompt.set_text("一只猫"); }, false},
      {"image, the example and a line more", MODE_IMAGE,
       [&](Form& f) { f.txt_img_prompt.set_text(img + "\n一只猫"); }, false},
      {"edit, typed", MODE_EDIT, [](Form& f) { f.txt_edit_prompt.set_text("换成白色背景"); },
       false},
      {"image, saved in the settings", MODE_IMAGE, [](Form& f) { f.img_prompt_example = false; },
       false},
      {"video, saved in the settings", MODE_VIDEO, [](Form& f) { f.video_prompt_example = false; },
       false},
      {"image, the same words in a TXT", MODE_IMAGE,
       [&](Form& f) { f.var_prompt_txt.set_text(txt); }, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    Form f;
    fresh(f, row.mode);
    row.change(f);
    if (row.refused) {
      const QString said = error_of([&] { collect_jobs(f); });
      EXPECT_TRUE(said.startsWith("没有提示词：")) << said;
    } else {
      EXPECT_FALSE(collect_jobs(f).empty());
    }
  }
  Form untouched;
  fresh(untouched, MODE_IMAGE);
  EXPECT_TRUE(prompt_is_example(untouched, &Form::txt_img_prompt));
  untouched.txt_img_prompt.set_text("一只猫");
  EXPECT_FALSE(prompt_is_example(untouched, &Form::txt_img_prompt));
}

TEST_F(IntakeTest, TheFiveMessages) {
  struct Row {
    std::function<void(Form&)> setup;
    QString message;
  };
  const QString unreadable = file("bad.txt", QByteArray("\x00\x01", 2));
  const std::vector<Row> rows = {
      {[](Form& f) {
         f.var_edit_urls.set_text("example.com/a.png " + QString("nope/missing.txt"));
       },
       // What was typed in vain is named, not dropped without a word.
       "请提供至少一个图片 URL（或 URL-TXT）\n"
       "已忽略既不是链接也不是现有文件的内容：example.com/a.png、nope/missing.txt"},
      {[](Form& f) {
         f.var_mode.set_text(MODE_IMAGE);
         f.txt_img_prompt.set_text(" \n ");
         f.var_img_prompt_fallback.set_text("");
       },
       "请提供至少一条提示词（文本框或 TXT）"},
      {[](Form& f) {
         // Prompt and first frame are both missing; the prompt is reported first.
         f.var_mode.set_text(MODE_VIDEO);
         f.var_video_input_mode.set_text(VIDEO_INPUT_IMAGE);
       },
       "请提供至少一条视频提示词"},
      {[](Form& f) {
         f.var_mode.set_text(MODE_VIDEO);
         f.var_video_input_mode.set_text(VIDEO_INPUT_IMAGE);
         f.txt_video_prompt.set_text("p");
       },
       "图生视频模式需要提供首帧图 URL（或 URL-TXT）"},
      {[&](Form& f) {
         // The URL is valid, so the prompt file gets read and its error comes through collect_jobs
         // unchanged.
         f.var_edit_urls.set_text("https://a/1.png");
         f.var_prompt_txt.set_text(unreadable);
       },
       "无法读取文本：" + unreadable + "（尝试 utf-8/gbk 失败）"},
  };
  for (const auto& row : rows) {
    // A new form for each row, so that no row inherits fields from the one before.
    Form f;
    f.var_mode.set_text(MODE_EDIT);
    row.setup(f);
    EXPECT_EQ(error_of([&] { collect_jobs(f); }), row.message);
  }
}
