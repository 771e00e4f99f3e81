// "lumitrel-results.html": one static page per run beside the results table,
// a thumbnail per result with what made it, failures in red, so that a run
// left alone can be looked over from a phone or a file share. No scripts, and
// nothing outside the folder: every link is a file of the folder.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "engine/records/journal.h"

namespace lumitrel {

inline const QString kResultsPageFileName = QStringLiteral("lumitrel-results.html");
// The gallery's stars as a stylesheet the pages link: a star shows on a page
// without the page being written again, and with no script.
inline const QString kFavouritesCssFileName = QStringLiteral("lumitrel-favourites.css");
// The page shows at most this many attempts of a run, the newest; the table
// holds them all.
inline constexpr size_t kResultsPageMaxItems = 2000;

// An attempt as the page shows it: its record, with the files as names in
// the folder and the key already masked out of its texts.
using ResultsPageItem = AttemptRecord;

struct ResultsPageRun {
  QString run_id, kind, mode, model, started, ended;
  qint64 planned = 0, succeeded = 0, failed = 0;
  qint64 left_out = 0;                 // older attempts the page does not show
  std::map<QString, QString> stories;  // a story joined in the run -> its video's name
  // Masked out of the page as it is written, whatever its texts became on
  // the way (an error explained from the service's own JSON).
  QString key;
};

// The page's text as it is written: `html` with the run's key masked out.
QString page_as_written(const ResultsPageRun& run, const QString& html);

// Text from the service or the user as page text: escaped, never markup.
QString html_text(const QString& s);
// A file of the folder as a relative link: only its name, every byte that
// could leave the folder or start a scheme escaped.
QString folder_link(const QString& name);
// What every page of the folder starts with: no scripts, nothing from outside.
QString page_head(const QString& title, const char* style);

// The id of an attempt's card on a page, and its selector in the stylesheet.
QString favourite_anchor(const QString& run, int job, qint64 rep);
// Replaces the stylesheet with one naming the attempts starred. Throws ArkError.
void write_favourites_css(const QString& folder, const std::vector<AttemptKey>& starred);
// The page as text.
QString results_page_html(const ResultsPageRun& run, std::vector<ResultsPageItem> items);
// Writes it into `folder`, replacing the last run's page. Throws ArkError.
void write_results_page(const QString& folder, const ResultsPageRun& run,
                        std::vector<ResultsPageItem> items);

}  // namespace lumitrel
