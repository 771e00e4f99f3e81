// A comparison of 10,000 cells, as the window and lumitrel-batch make it
// before a run: a prompt of four slots of ten values each filled, every
// cell's inputs made and checked against its model. Prints the cells and
// the seconds. Usage: bench_grid
#include <cstdio>

#include "catalogue/catalogue.h"
#include "common.h"
#include "engine/inputs/grid.h"

int main() {
  lumitrel::Form form;
  form.var_mode.set_text(lumitrel::MODE_IMAGE);
  form.var_model.set_text(QStringLiteral("seedream-4-5-251128"));
  form.var_base_url.set_text(lumitrel::DEFAULT_BASE_URL);
  form.var_img_size.set_text(QStringLiteral("2K"));
  QStringList vars;
  for (const char* name : {"颜色", "背景", "光线", "角度"}) {
    QStringList values;
    for (int i = 0; i < 10; ++i)
      values << QStringLiteral("%1%2").arg(QString::fromUtf8(name)).arg(i);
    vars << QString::fromUtf8(name) + u'=' + values.join(u',');
  }
  form.var_prompt_vars.set_text(vars.join(u'\n'));
  const std::vector<lumitrel::Job> jobs{
      {QStringLiteral("白底商品图：{颜色}杯子，{背景}，{光线}，{角度}"), {}}};
  QStringList problems;
  const double t0 = bench::now_s();
  const std::optional<lumitrel::GridRun> grid = lumitrel::grid_run(form, jobs, problems);
  const double seconds = bench::now_s() - t0;
  std::printf("cells=%zu refused=%lld seconds=%.3f\n", grid ? grid->inputs.size() : 0,
              static_cast<long long>(problems.size()), seconds);
  return grid && grid->inputs.size() == 10000 ? 0 : 1;
}
