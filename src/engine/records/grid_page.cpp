/*
 * Turns the comparison attempts of a run into one HTML page of tables and saves it in the results
 * folder. Attempts that carry a cell number are sorted, their "axis=value" labels yield the axes,
 * and the first two axes become rows and columns while the remaining labels decide which table a
 * cell lands in. Building the text does not touch the disk; the writing step passes it through
 * page_as_written, encodes it as UTF-8 and hands it to a ResultFile.
 */
#include "engine/records/grid_page.h"
#include "catalogue/tx.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>
#include <map>

#include "client/result_file.h"
#include "engine/records/journal.h"

namespace lumitrel {

namespace {

const char* kGridStyle =
    "body{font-family:sans-serif;margin:16px;background:#fafafa;color:#222}"
    "h1{font-size:20px;margin:0 0 4px}h2{font-size:16px;margin:18px 0 6px}"
    ".meta{color:#555;margin:0 0 12px}"
    "table{border-collapse:collapse;background:#fff}"
    "th,td{border:1px solid #ddd;padding:6px;vertical-align:top}"
    "th{background:#f0f0f0;font-weight:normal}"
    "td img,td video{width:200px;height:auto;display:block;margin-bottom:4px}"
    "td.failed{background:#fff5f5}td.failed .state{color:#c00}"
    ".prompt{white-space:pre-wrap;word-break:break-word;max-width:220px;font-size:13px}"
    ".small{color:#666;font-size:12px;word-break:break-all}";

// "model=seedream" -> its axis and value.
std::pair<QString, QString> split_label(const QString& label) {
  // The first '=' splits, so "size=a=b" gives "size" and "a=b". A label without one becomes an
  // axis with an empty value.
  const qsizetype eq = label.indexOf(u'=');
  return eq < 0 ? std::make_pair(label, QString())
                : std::make_pair(label.left(eq), label.mid(eq + 1));
}

QString cell_html(const std::vector<const ResultsPageItem*>& here) {
  if (here.empty()) return QStringLiteral("<td></td>");
  // One attempt that did not succeed marks the whole cell, and a stopped or unknown one counts
  // too: two successes and one stop still give class "failed".
  const bool failed = std::any_of(here.begin(), here.end(), [](const ResultsPageItem* it) {
    return it->state != attempt_state::kSucceeded;
  });
  QString h = failed ? QStringLiteral("<td class=\"failed\">") : QStringLiteral("<td>");
  for (const ResultsPageItem* it : here) {
    // Both arguments go into one arg() call, which fills them in a single pass, so a '%' in a file
    // name is not taken for a placeholder.
    for (const QString& f : it->files) {
      h += f.endsWith(QStringLiteral(".mp4"), Qt::CaseInsensitive)
               ? QStringLiteral("<video src=\"%1\" controls preload=\"metadata\"></video>")
                     .arg(folder_link(f))
               : QStringLiteral("<a href=\"%1\"><img src=\"%1\" alt=\"%2\" loading=\"lazy\"></a>")
                     .arg(folder_link(f), html_text(f));
    }
    h += tx("<div class=\"small\"><span class=\"state\">%1</span> · 种子 %2</div>")
             .arg(html_text(attempt_state_name(it->state)),
                  it->inputs.seed ? QString::number(*it->inputs.seed) : QStringLiteral("—"));
    // Cut before escaping: the other way round the cut could fall inside an entity such as
    // "&amp;".
    if (!it->error.isEmpty())
      h +=
          QStringLiteral("<div class=\"small state\">%1</div>").arg(html_text(it->error.left(300)));
  }
  h += QStringLiteral("<div class=\"prompt\">%1</div></td>")
           .arg(html_text(here.front()->inputs.prompt));
  return h;
}

}  // namespace

QString grid_page_html(const ResultsPageRun& run, const std::vector<ResultsPageItem>& items) {
  std::vector<const ResultsPageItem*> cells;
  for (const ResultsPageItem& it : items) {
    if (it.inputs.grid.cell > 0) cells.push_back(&it);
  }
  // By cell, then by repetition: (2,1), (1,2), (1,1) becomes (1,1), (1,2), (2,1). The pointers
  // refer into `items`, so nothing is copied.
  std::stable_sort(cells.begin(), cells.end(), [](const auto* a, const auto* b) {
    return std::tie(a->inputs.grid.cell, a->rep) < std::tie(b->inputs.grid.cell, b->rep);
  });
  // The axes and their values in the order the cells first name them.
  QStringList axes;
  std::map<QString, QStringList> values;
  for (const ResultsPageItem* it : cells) {
    for (const QString& label : it->inputs.grid.labels) {
      const auto [axis, value] = split_label(label);
      if (!axes.contains(axis)) axes << axis;
      if (!values[axis].contains(value)) values[axis] << value;
    }
  }
  // value() gives an empty string for an axis that is not there, so `columns` is empty for a
  // comparison along one axis.
  const QString rows = axes.value(0), columns = axes.value(1);
  QString h = page_head(tx("Lumitrel 对比 ") + run.run_id, kGridStyle);
  // The cells are sorted, so the last one has the highest number: four cells of two repetitions
  // show 4, not 8.
  h += tx("<h1>Lumitrel 对比</h1>\n<p class=\"meta\">运行 %1 · 模式 %2 · 开始 %3 · 结束 %4"
          "<br>%5 格 · 成功 %6，失败 %7</p>\n")
           .arg(html_text(run.run_id), html_text(run.mode), html_text(run.started),
                html_text(run.ended))
           .arg(cells.empty() ? 0 : cells.back()->inputs.grid.cell)
           .arg(run.succeeded)
           .arg(run.failed);
  // One table for each combination of the axes beyond the first two.
  std::map<QString, std::map<std::pair<QString, QString>, std::vector<const ResultsPageItem*>>>
      tables;
  // The map sorts its titles; this list keeps the order in which they first came up.
  QStringList table_order;
  for (const ResultsPageItem* it : cells) {
    QString row, column;
    QStringList rest;
    for (const QString& label : it->inputs.grid.labels) {
      const auto [axis, value] = split_label(label);
      if (axis == rows) {
        row = value;
      } else if (axis == columns) {
        column = value;
      } else {
        rest << label;
      }
    }
    // With axes model, size and ratio, "ratio=1:1" is left over and names the table. With two axes
    // or fewer the title is empty and no heading is written.
    const QString title = rest.join(QStringLiteral(" · "));
    if (!table_order.contains(title)) table_order << title;
    tables[title][{row, column}].push_back(it);
  }
  // One axis still needs a column to hang its cells on: the empty value here matches the empty
  // `column` they were filed under.
  const QStringList column_values = columns.isEmpty() ? QStringList{QString()} : values[columns];
  for (const QString& title : table_order) {
    if (!title.isEmpty()) h += QStringLiteral("<h2>%1</h2>\n").arg(html_text(title));
    h += QStringLiteral("<table><tr><th>%1 \\ %2</th>").arg(html_text(rows), html_text(columns));
    for (const QString& c : column_values) h += QStringLiteral("<th>%1</th>").arg(html_text(c));
    h += QStringLiteral("</tr>\n");
    for (const QString& r : values[rows]) {
      h += QStringLiteral("<tr><th>%1</th>").arg(html_text(r));
      // Indexing creates an empty list for a combination without attempts, which comes out as an
      // empty cell and keeps the columns aligned.
      for (const QString& c : column_values) h += cell_html(tables[title][{r, c}]);
      h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</table>\n");
  }
  h += QStringLiteral("</body></html>\n");
  return h;
}

QString write_grid_page(const QString& folder, const ResultsPageRun& run,
                        const std::vector<ResultsPageItem>& items) {
  const QString name =
      QStringLiteral("lumitrel-grid-%1.html")
          .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
  const QString path = QDir(folder).filePath(name);
  const QByteArray bytes = page_as_written(run, grid_page_html(run, items)).toUtf8();
  ResultFile file(folder);
  // commit() follows once the whole page was handed over, and the path is returned after that, so
  // a throw from either call leaves the caller without one.
  file.write(bytes.constData(), static_cast<size_t>(bytes.size()), path);
  file.commit(path);
  return path;
}

}  // namespace lumitrel
