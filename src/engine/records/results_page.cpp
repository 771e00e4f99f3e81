/*
 * Builds the static results page of a run as one HTML string and replaces the page file in the
 * run's folder with it; a small stylesheet beside it says which cards show a star. Writing a page
 * sorts the attempts, turns each into a card, places the cards in story strips or the grid, masks
 * the key and only then commits the file. Outside text enters the markup through html_text and
 * file names through folder_link. Page and stylesheet meet in favourite_anchor: a card's id and
 * its star rule must come from the same function, or the star stays hidden.
 */
#include "engine/records/results_page.h"
#include "catalogue/tx.h"

#include <QDir>
#include <QUrl>
#include <algorithm>

#include "catalogue/catalogue.h"
#include "client/ark_error.h"
#include "client/log_text.h"
#include "client/result_file.h"
#include "engine/records/error_advice.h"
#include "engine/records/journal.h"

namespace lumitrel {

// Escaping comes after visible_controls, so whatever that puts in is escaped too. Single quotes
// are left as they are, so an attribute filled from here must use double quotes. Newlines stay
// because the prompt and pre styles keep them; a tab becomes a space.
QString html_text(const QString& s) {
  // A direction override would show the text around it backwards, and other
  // controls say nothing on a page: they show as what they are.
  QString out = visible_controls(s).toHtmlEscaped();
  for (QChar& c : out) {
    if (c.unicode() < 0x20 && c != u'\n') c = u' ';
  }
  return out;
}

// A slash turns into %2F and a colon into %3A, so the name stays one path segment: "a b.png" gives
// "./a%20b.png". The encoded text is plain ASCII, so Latin-1 loses nothing.
QString folder_link(const QString& name) {
  return QStringLiteral("./") + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

// The title is escaped here, so callers pass it raw. `style` goes in unescaped and is joined after
// arg(), which keeps its percent signs from being read as placeholders. The body is left open for
// the caller to close.
QString page_head(const QString& title, const char* style) {
  return QStringLiteral(
             "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
             "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; "
             "object-src 'none'; base-uri 'none'; form-action 'none'\">"
             "<title>%1</title><style>")
             .arg(html_text(title)) +
         QString::fromLatin1(style) + QStringLiteral("</style></head><body>\n");
}

namespace {

QString text(const QString& s) {
  return html_text(s);
}
QString link(const QString& name) {
  return folder_link(name);
}

bool is_video(const QString& name) {
  return name.endsWith(QStringLiteral(".mp4"), Qt::CaseInsensitive);
}

// Stars start hidden. A rule "#id .star" from the favourites stylesheet outranks ".star" because
// an id weighs more than a class.
const char* kStyle =
    "body{font-family:sans-serif;margin:16px;background:#fafafa;color:#222}"
    "h1{font-size:20px;margin:0 0 4px}"
    ".meta{color:#555;margin:0 0 12px}"
    ".grid{display:flex;flex-wrap:wrap;gap:12px}"
    ".item{background:#fff;border:1px solid #ddd;border-radius:6px;padding:8px;width:220px}"
    ".item img,.item video{width:220px;height:auto;display:block;margin-bottom:6px}"
    ".item.failed{border-color:#d33;background:#fff5f5}"
    ".failed .state,.failed .error{color:#c00}"
    ".prompt{white-space:pre-wrap;word-break:break-word}"
    "pre{white-space:pre-wrap;word-break:break-all;margin:2px 0}"
    ".small{color:#666;font-size:12px;word-break:break-all}"
    "h2{font-size:16px;margin:16px 0 6px}"
    ".strip{display:flex;gap:8px;overflow-x:auto;padding-bottom:6px}"
    ".strip .item{flex:0 0 auto}"
    ".story video.joined{width:460px;max-width:100%;display:block;margin-bottom:8px}"
    ".star{display:none;color:#e0a800;float:right;font-size:18px}";

// One attempt's card.
QString item_html(const ResultsPageItem& it) {
  // Any state other than succeeded gets the failed look.
  const bool ok = it.state == attempt_state::kSucceeded;
  // The star shows when the gallery's stylesheet names this attempt.
  QString h = QStringLiteral("<div class=\"item%1\" id=\"%2\"><span class=\"star\">★</span>")
                  .arg(ok ? QString() : QStringLiteral(" failed"),
                       text(favourite_anchor(it.run, it.job, it.rep)));
  // Both values go into one arg() call: a link may hold text such as "%2C" (a comma), which a
  // second chained arg() would take for the place %2.
  for (const QString& f : it.files) {
    h += is_video(f) ? QStringLiteral("<video src=\"%1\" controls preload=\"metadata\"></video>")
                           .arg(link(f))
                     : QStringLiteral(
                           "<a href=\"%1\"><img src=\"%1\" alt=\"%2\" "
                           "loading=\"lazy\"></a>")
                           .arg(link(f), text(f));
  }
  const QString place = it.inputs.story.story.isEmpty()
                            ? QStringLiteral("[%1/%2]").arg(it.job).arg(it.rep)
                            : tx("镜头 %1 · 第 %2 条").arg(it.inputs.story.shot).arg(it.rep);
  h += QStringLiteral("<div class=\"small\">%1 <span class=\"state\">%2</span></div>")
           .arg(place, text(attempt_state_name(it.state)));
  h += QStringLiteral("<div class=\"prompt\">%1</div>").arg(text(it.inputs.prompt));
  h += tx("<div class=\"small\">种子 %1 · %2</div>")
           .arg(it.inputs.seed ? QString::number(*it.inputs.seed) : QStringLiteral("—"),
                text(it.model));
  for (const QString& f : it.files)
    h += QStringLiteral("<div class=\"small\">%1</div>").arg(text(f));
  // What it was expected to cost before it was sent, beside what its billed usage costs.
  if (it.estimate || it.cost) {
    // One known price is enough for the line to appear; the other then shows as a dash.
    auto money = [](const std::optional<Price>& p) {
      return p ? format_money(p->amount, p->currency) : QStringLiteral("—");
    };
    h += tx("<div class=\"small cost\">费用：预计 %1 · 按计费用量 %2</div>")
             .arg(text(money(it.estimate)), text(money(it.cost)));
  }
  // Why, in one line; the service's answer folded away beneath it.
  if (!it.error.isEmpty()) {
    const FailureReason why = explain_failure(it.error);
    h += QStringLiteral("<div class=\"error small\">%1</div>").arg(text(why.line));
    // The details are left out when they would only repeat the line above. The error is cut before
    // it is escaped, so an entity such as "&lt;" is never split.
    if (why.line != it.error.trimmed())
      h += tx("<details class=\"small\"><summary>详情</summary><pre>%1</pre></details>")
               .arg(text(it.error.left(1200)));
  }
  h += QStringLiteral("</div>\n");
  return h;
}

}  // namespace

// The leading "a-" keeps the selector valid when a run id begins with a digit: run "7/b", job 2,
// rep 3 gives "a-7b-2-3".
QString favourite_anchor(const QString& run, int job, qint64 rep) {
  // Letters, digits, "-" and "_" only: the same text is an HTML id and a
  // CSS selector, and a journal's run id is outside input.
  QString safe;
  for (const QChar c : run) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
        c == u'-' || c == u'_')
      safe += c;
  }
  return QStringLiteral("a-%1-%2-%3").arg(safe).arg(job).arg(rep);
}

// The whole list is needed each time, since the file is rebuilt from it: an empty list leaves just
// the heading comment and so clears every star.
void write_favourites_css(const QString& folder, const std::vector<AttemptKey>& starred) {
  QString css = QStringLiteral("/* Lumitrel: the results starred in the gallery. */\n");
  for (const auto& [run, job, rep] : starred)
    css += QStringLiteral("#%1 .star{display:inline}\n").arg(favourite_anchor(run, job, rep));
  const QString path = QDir(folder).filePath(kFavouritesCssFileName);
  const QByteArray bytes = css.toUtf8();
  ResultFile file(folder);
  file.write(bytes.constData(), static_cast<size_t>(bytes.size()), path);
  file.commit(path);
}

// `items` is taken by value, so sorting leaves the caller's list alone.
QString results_page_html(const ResultsPageRun& run, std::vector<ResultsPageItem> items) {
  std::sort(items.begin(), items.end(), [](const ResultsPageItem& a, const ResultsPageItem& b) {
    return std::tie(a.job, a.rep) < std::tie(b.job, b.rep);
  });
  QString h;
  // Only a guess to save reallocations: 10 items reserve 10,096 characters, and a longer page
  // still grows.
  h.reserve(4096 + static_cast<qsizetype>(items.size()) * 600);
  h += page_head(tx("Lumitrel 结果 ") + run.run_id, kStyle);
  h += QStringLiteral("<link rel=\"stylesheet\" href=\"%1\">\n").arg(link(kFavouritesCssFileName));
  h += tx("<h1>Lumitrel 结果</h1>\n<p class=\"meta\">运行 %1（%2）· 模式 %3 · 模型 %4"
          "<br>开始 %5 · 结束 %6</p>\n")
           .arg(text(run.run_id), text(run.kind), text(run.mode), text(run.model),
                text(run.started), text(run.ended));
  h += tx("<p class=\"meta counts\">成功 %1，失败 %2，共 %3</p>\n")
           .arg(run.succeeded)
           .arg(run.failed)
           .arg(run.planned);
  // With 2000 items and `left_out` at 500, the page says it lists the latest 2000 and links the
  // table for the 500 earlier ones.
  if (run.left_out > 0) {
    h += tx("<p class=\"meta\">此页只列出最近的 %1 项，更早的 %2 项见 %3</p>\n")
             .arg(items.size())
             .arg(run.left_out)
             .arg(QStringLiteral("<a href=\"%1\">%2</a>")
                      .arg(link(kResultsFileName), text(kResultsFileName)));
  }
  // Stories first, each a strip of its shots in order, its joined video above.
  std::map<QString, std::vector<const ResultsPageItem*>> stories;
  // The strips hold pointers into `items`, so it must already be sorted and must not change until
  // the page is built.
  for (const ResultsPageItem& it : items) {
    if (!it.inputs.story.story.isEmpty()) stories[it.inputs.story.story].push_back(&it);
  }
  for (auto& [story, shots] : stories) {
    // Shot order can differ from job order: shot 1 made by job 9 comes before shot 2 made by job
    // 4.
    std::stable_sort(shots.begin(), shots.end(), [](const auto* a, const auto* b) {
      return std::tie(a->inputs.story.shot, a->rep) < std::tie(b->inputs.story.shot, b->rep);
    });
    h += tx("<section class=\"story\"><h2>故事：%1</h2>\n").arg(text(story));
    // A joined video appears only for a story with at least one attempt among `items`.
    if (auto joined = run.stories.find(story); joined != run.stories.end())
      h += QStringLiteral(
               "<video class=\"joined\" src=\"%1\" controls preload=\"metadata\"></video>")
               .arg(link(joined->second));
    h += QStringLiteral("<div class=\"strip\">\n");
    for (const ResultsPageItem* it : shots) h += item_html(*it);
    h += QStringLiteral("</div></section>\n");
  }
  h += QStringLiteral("<div class=\"grid\">\n");
  // Takes just the attempts without a story, so each card, and with it its id, is on the page
  // once.
  for (const ResultsPageItem& it : items) {
    if (it.inputs.story.story.isEmpty()) h += item_html(it);
  }
  h += QStringLiteral("</div>\n</body></html>\n");
  return h;
}

// An empty key returns the page unchanged, as there is nothing to mask.
QString page_as_written(const ResultsPageRun& run, const QString& html) {
  return run.key.isEmpty() ? html : mask_secrets(html, run.key);
}

void write_results_page(const QString& folder, const ResultsPageRun& run,
                        std::vector<ResultsPageItem> items) {
  // Beside its name, then over it: a link planted under the name is
  // replaced, never followed out of the folder.
  const QString path = QDir(folder).filePath(kResultsPageFileName);
  // Masking works on the finished text, before it becomes bytes, so it covers the head and every
  // card alike.
  const QByteArray bytes = page_as_written(run, results_page_html(run, std::move(items))).toUtf8();
  ResultFile file(folder);
  file.write(bytes.constData(), static_cast<size_t>(bytes.size()), path);
  file.commit(path);
}

}  // namespace lumitrel
