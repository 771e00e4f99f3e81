// Job intake over a 1,000,000-line URL file, in UTF-8 and in GBK: the
// seconds of one intake and the peak resident memory of the process.
// Usage: bench_intake FILE
#include <cstdio>

#include "catalogue/catalogue.h"
#include "common.h"
#include "engine/inputs/intake.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  lumitrel::Form form;
  form.var_mode.set_text(lumitrel::MODE_EDIT);
  form.var_edit_urls.set_text(QString::fromUtf8(argv[1]));
  form.txt_edit_prompt.set_text(QStringLiteral("换背景"));
  // One intake a process, so the peak is that of one intake; bench/run takes
  // the median of interleaved runs.
  const double t0 = bench::now_s();
  const size_t jobs = lumitrel::collect_jobs(form).size();
  const double seconds = bench::now_s() - t0;
  std::printf("jobs=%zu seconds=%.3f peak_rss_mib=%ld\n", jobs, seconds,
              bench::peak_rss_kib() / 1024);
  return 0;
}
