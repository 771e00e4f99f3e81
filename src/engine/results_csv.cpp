// lumitrel-results.csv: every finished attempt of the folder's journal, for
// spreadsheets.
#include <QDir>
#include <map>

#include "client/log_text.h"
#include "client/result_file.h"
#include "engine/journal.h"

namespace lumitrel {

// Quotes a cell only when a comma, quote or line break would split it: a "b", c becomes "a ""b"",
// c".
QString csv_cell(const QString& text) {
  if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
      !text.contains(u'\r'))
    return text;
  QString quoted = text;
  // Inner quotes are doubled before the outer pair is added, or that pair would be doubled too.
  quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

// Goes through the journal once, remembering each run's mode and model for the attempts that
// follow, so a run's line has to come before its attempts.
void write_results_csv(const QString& folder, const QString& key) {
  const QString final_path = QDir(folder).filePath(kResultsFileName);
  ResultFile out(folder);
  std::string buffer = "\xEF\xBB\xBF";  // Excel reads the file as UTF-8 only with it
  auto row = [&](const QStringList& cells) {
    QStringList safe;
    // Masked before quoting, so mask_secrets sees the text without the quotes csv_cell adds.
    for (const QString& c : cells) safe << csv_cell(mask_secrets(c, key));
    buffer += safe.join(u',').toStdString();
    buffer += "\r\n";
    // Tested after a whole row, so the buffer may pass 1048576 bytes by up to one row.
    if (buffer.size() > (size_t{1} << 20)) {
      out.write(buffer.data(), buffer.size(), final_path);
      buffer.clear();
    }
  };
  row({QStringLiteral("文件"), QStringLiteral("模式"), QStringLiteral("模型"),
       QStringLiteral("提示词"), QStringLiteral("源图"), QStringLiteral("种子"),
       QStringLiteral("状态"), QStringLiteral("错误"), QStringLiteral("时间")});
  std::map<QString, std::pair<QString, QString>> runs;  // run id -> mode, model
  const std::map<QString, QString> state_names{
      {attempt_state::kSucceeded, QStringLiteral("成功")},
      {attempt_state::kFailed, QStringLiteral("失败")},
      {attempt_state::kStopped, QStringLiteral("已停止")},
      {attempt_state::kAbandoned, QStringLiteral("已放弃")}};
  for_each_event(folder, [&](const std::optional<JournalEvent>& e) {
    if (!e) return;
    if (e->type == QStringLiteral("run")) {
      runs[e->run] = {e->run_info.mode, e->run_info.model};
      return;
    }
    if (e->type != QStringLiteral("attempt")) return;
    const AttemptRecord& a = e->attempt;
    // An unknown run id gets an empty pair here, which leaves mode and model blank unless the
    // attempt names its own.
    const auto& run = runs[a.run];
    auto name = state_names.find(a.state);
    // A group answer brought several files: one row each.
    const QStringList files = a.files.isEmpty() ? QStringList{QString()} : a.files;
    // An attempt without files still gets one row, with an empty file cell; three files give three
    // rows alike but for the name.
    for (const QString& file : files) {
      row({file, a.mode.isEmpty() ? run.first : a.mode, a.model.isEmpty() ? run.second : a.model,
           a.inputs.prompt, a.inputs.source,
           a.inputs.seed ? QString::number(*a.inputs.seed) : QString(),
           name != state_names.end() ? name->second : a.state, a.error, a.end});
    }
  });
  // Writes the rows left since the last flush; without it a table under a megabyte would stay
  // empty.
  if (!buffer.empty()) out.write(buffer.data(), buffer.size(), final_path);
  out.commit(final_path);
}

}  // namespace lumitrel
