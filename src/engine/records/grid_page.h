// "lumitrel-grid-<time>.html": a comparison as a page of tables, beside the
// results page. The first axis runs down the rows, the second across the
// columns, each further one a table of its own; every cell shows its
// results (linked), prompt and state. Plain markup: no giant single image,
// no scripts, nothing outside the folder.
#pragma once

#include <QString>
#include <vector>

#include "engine/records/results_page.h"

namespace lumitrel {

// The page as text, from the run's attempts that are cells (the others are left out).
QString grid_page_html(const ResultsPageRun& run, const std::vector<ResultsPageItem>& items);
// Writes it into `folder` as "lumitrel-grid-<yyyyMMdd-HHmmss>.html"; its path.
// Throws ArkError.
QString write_grid_page(const QString& folder, const ResultsPageRun& run,
                        const std::vector<ResultsPageItem>& items);

}  // namespace lumitrel
