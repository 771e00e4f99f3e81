// What lumitrel-batch's options do to the form the settings file filled.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <clocale>
#include <cwchar>

#include "batch/batch_options.h"
#include "batch/option_table.h"
#include "catalogue/catalogue.h"
#include "catalogue/language.h"
#include "client/ark_error.h"
#include "engine/form/setting_table.h"
#include "support/man_page.h"
#include "support/qt_print.h"

using namespace lumitrel;

namespace {

// Checks the batch's options in two stages: parse_batch_options turns arguments into BatchOptions,
// and apply_batch_options carries those into a form that may already hold saved settings. Several
// tests walk the option table itself, so a new row is checked for parsing, help and the manual
// page without a test of its own, and minimum counts keep some of those loops from passing on an
// empty table. The help and manual page tests run once per language.
QString without_spaces(QString text) {
  return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// Takes the form from the caller so that a test can put saved values in it first, and hands back
// the same object. An ArkError from parsing or from applying goes through, so a throw expected
// here does not tell which of the two refused.
Form& form_after(Form& form, const QStringList& args) {
  apply_batch_options(parse_batch_options(args), form);
  return form;
}

TEST(BatchOptionsTest, OptionsLandWhereTheWindowWouldPutThem) {
  {
    // The form starts as settings saved in image mode; the video arguments must replace the mode
    // and also the saved model and prompt file.
    Form f;
    f.var_mode.set_text(MODE_IMAGE);
    f.var_model.set_text("doubao-seedream-4-5-251128");
    f.var_prompt_txt.set_text("/saved/by/the/window.txt");
    form_after(f, {"--mode=视频生成", "--prompt", "一", "--prompt", "二", "--site", "intl",
                   "--no-watermark", "--extra-json", R"({"seed":1})"});
    EXPECT_EQ(f.var_mode.text(), MODE_VIDEO);
    EXPECT_EQ(f.var_model.text(), default_model(MODE_VIDEO))
        << "not the image model of the settings";
    EXPECT_EQ(f.var_video_input_mode.text(), VIDEO_INPUT_TEXT);
    EXPECT_EQ(f.var_prompt_txt.text(), "") << "typed prompts, not a TXT the settings still name";
    EXPECT_EQ(f.txt_video_prompt.text(), "一\n二");
    EXPECT_EQ(f.var_base_url.text(), INTL_BASE_URL);
    EXPECT_FALSE(f.var_wm.flag());
    EXPECT_EQ(f.var_video_extra_json.text(), R"({"seed":1})");
  }
  {
    Form f;
    f.var_mode.set_text(MODE_VIDEO);
    form_after(f,
               {"--urls", "http://a/1.jpg http://a/2.jpg", "--site", "http://127.0.0.1:9/api/v3/",
                "--count", "3", "--concurrency", "8", "--model", "doubao-seedance-1-0-pro-250528"});
    // No option names the input mode: giving --urls in video mode selects image input, where the
    // case above, with none, ended at text.
    EXPECT_EQ(f.var_video_input_mode.text(), VIDEO_INPUT_IMAGE);
    EXPECT_EQ(f.var_video_image_urls.text(), "http://a/1.jpg http://a/2.jpg");
    EXPECT_EQ(f.var_base_url.text(), "http://127.0.0.1:9/api/v3");
    EXPECT_EQ(f.var_count.text(), "3");
    EXPECT_EQ(f.var_concurrency.text(), "8");
    EXPECT_EQ(f.var_model.text(), "doubao-seedance-1-0-pro-250528");
  }
  {
    Form f;
    f.var_mode.set_text(MODE_IMAGE);
    EXPECT_THROW(form_after(f, {"--urls", "http://a/1.jpg"}), ArkError)
        << "image generation takes no source";
    // Parsing alone refuses these, before there is a form: two options that exclude each other, a
    // value for a flag, and a word that is no option.
    EXPECT_THROW(parse_batch_options({"--recover", "--retry-failed"}), ArkError);
    EXPECT_THROW(parse_batch_options({"--jsonl=1"}), ArkError);
    EXPECT_THROW(parse_batch_options({"stray"}), ArkError);
    // An address names a host.
    for (const char* site : {"http://", "https://", "http:///api/v3", "ftp://x", "Plan"})
      EXPECT_THROW(form_after(f, {"--site", site}), ArkError) << site;
    // The named sites.
    for (const auto& [name, url] :
         {std::pair{"cn", DEFAULT_BASE_URL}, {"intl", INTL_BASE_URL}, {"plan", PLAN_BASE_URL}}) {
      form_after(f, {"--site", name});
      EXPECT_EQ(f.var_base_url.text(), url) << name;
    }
  }
}

// Every setting the table gives an option is set by it, held to its bounds
// and listed in --help with its line.
// "--" ends the options: every argument after it is a prompt, dashes and all.
TEST(BatchOptionsTest, AfterTheDoubleDashEveryArgumentIsAPrompt) {
  const BatchOptions o =
      parse_batch_options({"--mode", "image", "--", "-负面开头", "--count", "猫"});
  EXPECT_EQ(o.prompts, (QStringList{"-负面开头", "--count", "猫"}));
  // Parsing keeps the word as typed; image becomes the form's MODE_IMAGE only when the options are
  // applied.
  EXPECT_EQ(o.mode, std::optional<QString>("image"));
}

// A script's words for the modes, beside the window's own.
TEST(BatchOptionsTest, ModesTakeTheirEnglishWords) {
  const std::pair<const char*, QString> rows[] = {
      {"edit", MODE_EDIT}, {"image", MODE_IMAGE}, {"VIDEO", MODE_VIDEO}, {"图片生成", MODE_IMAGE}};
  for (const auto& [word, mode] : rows) {
    Form f;
    form_after(f, {"--mode", word, "--prompt", "一"});
    EXPECT_EQ(f.var_mode.text(), mode) << word;
  }
  Form f;
  EXPECT_THROW(form_after(f, {"--mode", "upscale"}), ArkError);
}

// Every option that sets a row of the setting table sets it, held to the
// row's bounds, and --help lists it with its line.
TEST(BatchOptionsTest, TheSettingTablesOptionsAreOffered) {
  // Help lines are wrapped, so an option's text may be broken across them; both sides are compared
  // with all whitespace removed.
  const QString help = without_spaces(batch_help_text());
  int rows = 0;
  for (const BatchOption& b : batch_option_table()) {
    if (!b.setting) continue;
    ++rows;
    const Setting* s = find_setting(b.setting);
    ASSERT_TRUE(s && s->member) << b.name;
    const QString option = QString::fromUtf8(b.name);
    // The space after the name keeps a longer option from matching, as --prompts would for
    // --prompt. The two spaces before it fit an entry without an alias; one printed as alias,
    // comma and name would not match.
    EXPECT_TRUE(batch_help_text().contains(QStringLiteral("  ") + option + u' ')) << b.name;
    EXPECT_TRUE(help.contains(without_spaces(QString::fromUtf8(b.help)))) << b.name;
    EXPECT_EQ(!b.value, s->kind == SettingKind::Flag) << b.name << ": a flag sets a flag";
    Form f;
    // The largest value is accepted and one more is refused: for a maximum of 32, that is 32 and
    // 33. The refusal gets a fresh form, so nothing of the first call remains. Kinds other than
    // Int and Flag get only the checks above.
    if (s->kind == SettingKind::Int) {
      form_after(f, {"--mode", MODE_IMAGE, option, QString::number(s->max)});
      EXPECT_EQ((f.*(s->member)).to_int(), s->max) << b.name;
      Form g;
      EXPECT_THROW(form_after(g, {"--mode", MODE_IMAGE, option, QString::number(s->max + 1)}),
                   ArkError)
          << b.name;
    } else if (s->kind == SettingKind::Flag) {
      form_after(f, {"--mode", MODE_IMAGE, option});
      EXPECT_TRUE((f.*(s->member)).flag()) << b.name;
    }
  }
  EXPECT_GE(rows, 19);
}

// Each row of the option table sets one thing, and parses by its name, its
// alias and (with a value) as --name=value; a flag refuses a value.
TEST(BatchOptionsTest, EveryTableOptionParses) {
  QStringList names;
  for (const BatchOption& b : batch_option_table()) {
    // Counts the target pointers that are not null. The branches further down rely on exactly one
    // being set: with none, a row would parse and nothing would be compared.
    const int targets = int(b.flag != nullptr) + int(b.text != nullptr) + int(b.plain != nullptr) +
                        int(b.list != nullptr) + int(b.choice != nullptr) +
                        int(b.setting != nullptr);
    EXPECT_EQ(targets, 1) << b.name;
    EXPECT_FALSE(names.contains(QString::fromUtf8(b.name))) << b.name << " twice";
    names << QString::fromUtf8(b.name);
    EXPECT_EQ(b.completes == Completes::Words, !completion_words(b).isEmpty()) << b.name;
    // An option with a word list may accept only those words, so its last one is used. The rest
    // get v.txt whatever they stand for, so parsing must store such a value without judging it.
    const QString value =
        b.completes == Completes::Words ? completion_words(b).constLast() : QStringLiteral("v.txt");
    QList<QStringList> spellings;
    for (const char* name : {b.name, b.alias}) {
      if (!name) continue;
      const QString n = QString::fromUtf8(name);
      spellings << (b.value ? QStringList{n, value} : QStringList{n});
      // A row taking a value, with a long name and a short alias, gives three spellings: name and
      // value, name=value, and alias and value. The equals form is tried only for names that begin
      // with two dashes.
      if (b.value && n.startsWith(QStringLiteral("--"))) spellings << QStringList{n + u'=' + value};
    }
    for (const QStringList& args : spellings) {
      const BatchOptions o = parse_batch_options(args);
      // A setting option without a value is stored as the text true, because the settings map
      // holds strings for flags as well.
      const QString got = b.value ? value : QStringLiteral("true");
      if (b.flag) {
        EXPECT_TRUE(o.*(b.flag)) << args.join(u' ');
      }
      if (b.text) {
        EXPECT_EQ(o.*(b.text), std::optional<QString>(got)) << args.join(u' ');
      }
      if (b.plain) {
        EXPECT_EQ(o.*(b.plain), got) << args.join(u' ');
      }
      if (b.list) {
        EXPECT_EQ(o.*(b.list), QStringList{got}) << args.join(u' ');
      }
      // The row supplies the value, so an option that takes none can set either true or false; the
      // optional can tell false from not given.
      if (b.choice) {
        EXPECT_EQ(o.*(b.choice), std::optional<bool>(b.choice_value)) << b.name;
      }
      if (b.setting) {
        const auto it = o.settings.find(QString::fromUtf8(b.setting));
        ASSERT_NE(it, o.settings.end()) << args.join(u' ');
        EXPECT_EQ(it->second, got) << args.join(u' ');
      }
    }
    if (!b.value) {
      EXPECT_THROW(parse_batch_options({QString::fromUtf8(b.name) + QStringLiteral("=1")}),
                   ArkError)
          << b.name;
    } else {
      EXPECT_THROW(parse_batch_options({QString::fromUtf8(b.name)}), ArkError)
          << b.name << " without its value";
    }
  }
  // The words scripts already type.
  for (const char* name : {"--settings",
                           "--mode",
                           "--model",
                           "--site",
                           "--urls",
                           "--prompts",
                           "--prompt",
                           "--table",
                           "--out",
                           "--count",
                           "--concurrency",
                           "--size",
                           "--ratio",
                           "--resolution",
                           "--duration",
                           "--watermark",
                           "--no-watermark",
                           "--extra-json",
                           "--jsonl",
                           "--estimate",
                           "--max-cost",
                           "--flex",
                           "--flex-hours",
                           "--cancel-queued",
                           "--output-format",
                           "--transparent",
                           "--optimize-prompt",
                           "--web-search",
                           "--ref-videos",
                           "--ref-audios",
                           "--task-type",
                           "--draft",
                           "--priority",
                           "--name-template",
                           "--lang",
                           "--no-audio",
                           "--recover",
                           "--retry-failed",
                           "--finish-drafts",
                           "--stop-after-drafts",
                           "--var",
                           "--in-step",
                           "--axis",
                           "--help",
                           "--version",
                           "--completion",
                           "--man-page"})
    EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name;
  EXPECT_TRUE(parse_batch_options({"-h"}).help);
  EXPECT_TRUE(parse_batch_options({"-V"}).version);
}

// The lines a terminal shows: a CJK character takes two columns, and no
// break falls before closing punctuation or inside a word.
TEST(BatchOptionsTest, TextWrapsByTheColumnsItTakes) {
  // Two letters take 2 columns, two characters 4 and the full-width comma 2, which makes 8.
  EXPECT_EQ(display_width(QStringLiteral("ab中文，")), 8);
  // Five characters would fill the 10 columns, but the comma may not begin a line, so the fifth
  // moves down with it. The second line is then 2 columns of indent and 8 of text.
  const QStringList zh = wrap_text(QStringLiteral("一二三四五，六七"), 10, 0, 2);
  EXPECT_EQ(zh, (QStringList{"一二三四", "  五，六七"}));
  const QStringList en = wrap_text(QStringLiteral("one two three four"), 9, 0, 0);
  EXPECT_EQ(en, (QStringList{"one two", "three", "four"}));
  // The third argument is the column where the first line already stands: 15 + 5 fills the 20
  // columns. Those 15 are counted but not written, while the last argument's indent is written
  // before beta.
  const QStringList after = wrap_text(QStringLiteral("alpha beta"), 20, 15, 15);
  EXPECT_EQ(after, (QStringList{"alpha", QString(15, u' ') + "beta"}));
  EXPECT_EQ(wrap_text(QStringLiteral("x"), 80, 0, 0), QStringList{"x"});
}

// Runs `body` in each language the batch speaks.
template <typename Body>
void in_each_language(Body body) {
  // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both are
  // static. Each type of body has its own set of these statics; asking for instance() makes a
  // later one use the application that already exists.
  static int argc = 1;
  static char name[] = "batch_options_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app =
      QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  (void)app;
  for (const char* language : {"zh", "en"}) {
    ASSERT_TRUE(install_language(*QCoreApplication::instance(), QString::fromLatin1(language)));
    body(QString::fromLatin1(language));
    // A failed ASSERT in body leaves only body, so the language is still removed and later tests
    // do not run in it.
    remove_language();
  }
}

// The columns a terminal gives a line, as the C library counts them.
int terminal_columns(const QString& line) {
  const std::wstring wide = line.toStdWString();
  int columns = 0;
  for (wchar_t c : wide) {
    // wcwidth goes by the LC_CTYPE locale, which the caller must have set to one that knows these
    // characters. It gives -1 for an unprintable one; counting that as 0 keeps it from shortening
    // the line.
    const int w = wcwidth(c);
    EXPECT_GE(w, 0) << "a character a terminal cannot show";
    columns += std::max(w, 0);
  }
  return columns;
}

TEST(BatchOptionsTest, HelpFitsEightyColumns) {
  ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8"));
  in_each_language([](const QString& language) {
    const QString help = batch_help_text();
    EXPECT_TRUE(help.startsWith(language == u"en" ? QStringLiteral("Usage: lumitrel-batch")
                                                  : QStringLiteral("用法：lumitrel-batch")));
    int widest = 0;
    for (const QString& line : help.split(u'\n')) {
      EXPECT_LE(terminal_columns(line), 80) << language << ": " << line;
      widest = std::max(widest, terminal_columns(line));
      EXPECT_FALSE(line.endsWith(u' ')) << language << ": " << line;
    }
    EXPECT_GE(widest, 70) << "the lines are filled, not cut short";
    // Every listed option's line begins its entry, its help beside it or
    // under it from the same column.
    for (const BatchOption& b : batch_option_table()) {
      // A row without help text is hidden: its name may appear nowhere in the help, not even
      // inside a longer one.
      if (!b.help) {
        EXPECT_FALSE(help.contains(QString::fromUtf8(b.name))) << b.name << " is the build's";
        continue;
      }
      QString head = QStringLiteral("  ") + (b.alias ? QString::fromUtf8(b.alias) + ", " : "") +
                     QString::fromUtf8(b.name) + (b.value ? u' ' + QString::fromUtf8(b.value) : "");
      // The head is escaped because value words can hold characters with a meaning in a pattern;
      // the multiline option lets ^ match at each line's start.
      const QRegularExpression entry(
          u'^' + QRegularExpression::escape(head) + QStringLiteral("(\\s{2,}\\S|\\n {25}\\S)"),
          QRegularExpression::MultilineOption);
      EXPECT_TRUE(entry.match(help).hasMatch()) << language << ": " << head;
    }
  });
  std::setlocale(LC_CTYPE, "C");
}

// The manual page as man shows it: every option the help lists is an entry
// of its own, its name and value word at the entry's margin.
TEST(BatchOptionsTest, ManPageGivesEveryOptionItsOwnEntry) {
  in_each_language([](const QString& language) {
    const QStringList lines = test::man_lines(batch_man_page(QStringLiteral("1.2.3")));
    EXPECT_TRUE(lines.contains(QStringLiteral("OPTIONS"))) << language;
    int entries = 0;
    for (const BatchOption& b : batch_option_table()) {
      if (!b.help) continue;
      ++entries;
      // The same head as in the help test but without the two leading spaces, since is_entry is
      // given the name from the margin on.
      const QString head = (b.alias ? QString::fromUtf8(b.alias) + ", " : "") +
                           QString::fromUtf8(b.name) +
                           (b.value ? u' ' + QString::fromUtf8(b.value) : "");
      EXPECT_TRUE(test::is_entry(lines, head)) << language << ": " << head << "\n"
                                               << lines.join(u'\n');
    }
    EXPECT_GE(entries, 40);
  });
}

}  // namespace
