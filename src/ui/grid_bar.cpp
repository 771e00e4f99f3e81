/*
 * Keeps the variable and comparison fields in step with the form, and shows under them what the
 * variables make of the current prompt. The variables are bound to their form value directly. The
 * two axes are not: axesToForm() joins them into one text of key=values lines and formToAxes()
 * splits it again, with syncing_ keeping either from setting off the other. count() runs once at
 * the end of construction and again when a subscribed form value changes.
 */
#include "ui/grid_bar.h"
#include "catalogue/tx.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include "client/ark_error.h"
#include "client/log_text.h"
#include "engine/form/form.h"
#include "engine/inputs/grid.h"
#include "engine/inputs/prompt_template.h"
#include "ui/widgets.h"

namespace lumitrel {

namespace {
// The axes offered, as people read them, and the key each stands for.
const std::vector<std::pair<QString, QString>>& axis_words() {
  // A combo box index is also an index into this list, so the order here is the order shown. Entry
  // 0, with its empty key, means no axis and must stay first.
  static const std::vector<std::pair<QString, QString>> words = {
      {tx("（无）"), QString()},
      {tx("模型"), QStringLiteral("model")},
      {tx("尺寸"), QStringLiteral("size")},
      {tx("种子"), QStringLiteral("seed")},
      {tx("时长"), QStringLiteral("duration")},
      {tx("比例"), QStringLiteral("ratio")},
      {tx("分辨率"), QStringLiteral("resolution")},
      {QStringLiteral("guidance"), QStringLiteral("guidance")}};
  return words;
}
const QRegularExpression& spec_separators() {
  // Splits both variables and axes, at a newline or at either width of semicolon; a value can
  // therefore contain none of these.
  static const QRegularExpression re(QStringLiteral("[\\n;；]"));
  return re;
}
}  // namespace

// Holds the form by reference, so the form must outlive the bar.
GridBar::GridBar(Form& form, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName(QStringLiteral("bar_grid"));
  auto* g = new QGridLayout(this);
  g->setContentsMargins(8, 2, 8, 2);
  g->setHorizontalSpacing(6);
  g->setVerticalSpacing(2);
  g->addWidget(new QLabel(tx("变量："), this), 0, 0);
  auto* vars = new QLineEdit(this);
  vars->setObjectName(QStringLiteral("ent_vars"));
  vars->setPlaceholderText(tx("颜色=红,蓝,绿；背景=@背景.txt（提示词里写 {颜色}）"));
  vars->setToolTip(
      tx("提示词中的 {名字} 由这里的取值填入：名字=值1,值2，或 名字=@列表.txt（每行一个）；"
         "多个变量用分号分隔。提示词里也可直接写 {红|蓝|绿}；{{ 写出一个括号。"));
  bind(vars, form_.var_prompt_vars);
  g->addWidget(vars, 0, 1, 1, 3);
  g->addWidget(
      boundCheck(tx("逐行对应"), form_.var_vars_in_step, QStringLiteral("chk_vars_in_step"), this),
      0, 4);
  g->addWidget(new QLabel(tx("对比："), this), 1, 0);
  QStringList words;
  for (const auto& [word, key] : axis_words()) words << word;
  for (int i = 0; i < 2; ++i) {
    keys_[i] = choiceCombo(words, QStringLiteral("cmb_axis%1").arg(i + 1), this);
    values_[i] = new QLineEdit(this);
    values_[i]->setObjectName(QStringLiteral("ent_axis%1").arg(i + 1));
    values_[i]->setPlaceholderText(i == 0
                                       ? QStringLiteral("seedream-4-5-251128,seedream-5-0-260128")
                                       : QStringLiteral("2K,4K"));
    // Axis 0 takes columns 1 and 2, axis 1 columns 3 and 4; the stretch set below goes to the
    // value fields.
    g->addWidget(keys_[i], 1, 1 + 2 * i, Qt::AlignLeft);
    g->addWidget(values_[i], 1, 2 + 2 * i);
    connect(keys_[i], &QComboBox::currentIndexChanged, this, [this] { axesToForm(); });
    connect(values_[i], &QLineEdit::textChanged, this, [this] { axesToForm(); });
  }
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("lbl_vars_count"));
  // The text can hold names the user typed, which must not be read as markup.
  count_->setTextFormat(Qt::PlainText);
  // Ignoring the label's own width keeps a long count or error from widening the window.
  count_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  g->addWidget(count_, 2, 1, 1, 4);
  g->setColumnStretch(2, 1);
  g->setColumnStretch(4, 1);
  // The fields are already connected here, so only syncing_ keeps this first fill from being
  // written back to the form.
  formToAxes();
  form_.var_grid_axes.subscribe(this, [this] { formToAxes(); });
  for (FormValue* v :
       {&form_.var_prompt_vars, &form_.var_vars_in_step, &form_.var_grid_axes,
        &form_.txt_img_prompt, &form_.txt_edit_prompt, &form_.txt_video_prompt, &form_.var_mode})
    v->subscribe(this, [this] { count(); });
  count();
}

void GridBar::axesToForm() {
  // While formToAxes() fills the fields one by one, their signals arrive here; writing then would
  // put a half-updated pair into the form.
  if (syncing_) return;
  QStringList specs;
  for (int i = 0; i < 2; ++i) {
    const QString key = axis_words()[static_cast<size_t>(keys_[i]->currentIndex())].second;
    // A row lacking a key or values adds nothing: size with "2K,4K" beside an unset axis gives
    // just "size=2K,4K".
    if (!key.isEmpty() && !values_[i]->text().trimmed().isEmpty())
      specs << key + u'=' + values_[i]->text().trimmed();
  }
  // Otherwise the form's notice would reset the field being typed in to its trimmed text.
  syncing_ = true;
  form_.var_grid_axes.set_text(specs.join(u'\n'));
  syncing_ = false;
}

void GridBar::formToAxes() {
  if (syncing_) return;
  syncing_ = true;
  // Empty parts are skipped so that a doubled separator does not push an axis out of its row.
  const QStringList specs = form_.var_grid_axes.text().split(spec_separators(), Qt::SkipEmptyParts);
  for (int i = 0; i < 2; ++i) {
    const QString spec = specs.value(i).trimmed();
    const QString key = spec.section(u'=', 0, 0).trimmed();
    // An unknown or missing key stays at 0, which also clears the values below.
    int index = 0;
    for (size_t w = 0; w < axis_words().size(); ++w) {
      if (!key.isEmpty() && axis_words()[w].second == key) index = static_cast<int>(w);
    }
    keys_[i]->setCurrentIndex(index);
    // Takes all that follows the first equals sign, so later ones stay in the value.
    values_[i]->setText(index > 0 ? spec.section(u'=', 1) : QString());
  }
  syncing_ = false;
}

void GridBar::count() {
  // What the variables make of the shown tab's first prompt line with slots.
  const QString mode = form_.var_mode.text();
  const FormValue& area = mode == MODE_EDIT    ? form_.txt_edit_prompt
                          : mode == MODE_IMAGE ? form_.txt_img_prompt
                                               : form_.txt_video_prompt;
  QString text;
  try {
    // List files are read when a run starts (and by the estimate, off this
    // thread), never on a keystroke: here they are named, not counted.
    QStringList typed, files;
    // For "颜色=红,蓝；背景=@背景.txt" the first spec goes to typed and only the name 背景 to files.
    for (const QString& spec : form_.var_prompt_vars.text().split(spec_separators())) {
      const qsizetype eq = spec.indexOf(u'=');
      if (eq > 0 && spec.mid(eq + 1).trimmed().startsWith(u'@')) {
        files << spec.left(eq).trimmed();
      } else {
        typed << spec;
      }
    }
    const std::map<QString, QStringList> vars = parse_vars(typed, QString());
    QStringList parts;
    // The map is sorted, so names appear in key order, not as typed.
    for (const auto& [name, values] : vars) parts << tx("%1 %2 个").arg(name).arg(values.size());
    for (const QString& name : files) parts << tx("%1 取自列表文件").arg(name);
    QString line;
    for (const QString& l : area.text().split(u'\n')) {
      // The names in files are missing from vars, so with a list file present a line with an
      // opening brace is enough to match.
      if (is_template(l, vars) || (!files.isEmpty() && l.contains(u'{'))) {
        line = l;
        break;
      }
    }
    if (!line.isEmpty() && !files.isEmpty()) {
      text = parts.join(QStringLiteral(" · ")) + tx("（组合数见估算）");
    } else if (!line.isEmpty()) {
      // Reached with no variables at all when the line carries its own choices, such as {红|蓝|绿};
      // the text then says 列表 instead of naming any.
      const FillMode fill = form_.var_vars_in_step.flag() ? FillMode::InStep : FillMode::Cross;
      // Counted, not filled: a keystroke never makes the prompts themselves.
      text = tx("%1 → 每条提示词 %2 种")
                 .arg(parts.isEmpty() ? tx("列表") : parts.join(QStringLiteral(" · ")))
                 .arg(template_count(line, vars, fill));
    } else if (!parts.isEmpty()) {
      // Variables are set but no prompt line uses them, so the hint shows how.
      text = parts.join(QStringLiteral(" · ")) + tx("（提示词里写 {名字} 使用）");
    }
  } catch (const std::exception& e) {
    // Half-typed input is normal here, so an exception becomes the label's text, cut to stay
    // short, and never leaves the handler.
    text = cut_text(error_message(e), 120);
  }
  count_->setText(text);
  count_->setVisible(!text.isEmpty());
}

}  // namespace lumitrel
