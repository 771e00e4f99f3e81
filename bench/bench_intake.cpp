// Job intake over a 1,000,000-line URL file, in UTF-8 and in GBK.
// Usage: bench_intake FILE
#include <cstdio>

#include "catalogue/catalogue.h"
#include "common.h"
#include "engine/intake.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  lumitrel::Form form;
  form.var_mode.set_text(lumitrel::MODE_EDIT);
  form.var_edit_urls.set_text(QString::fromUtf8(argv[1]));
  form.txt_edit_prompt.set_text(QStringLiteral("换背景"));
  double best = 1e9;
  size_t jobs = 0;
  for (int round = 0; round < 3; ++round) {
    const double t0 = bench::now_s();
    jobs = lumitrel::collect_jobs(form).size();
    best = std::min(best, bench::now_s() - t0);
  }
  std::printf("jobs=%zu best_seconds=%.3f\n", jobs, best);
  return 0;
}
