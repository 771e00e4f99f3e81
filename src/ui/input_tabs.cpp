#include "ui/input_tabs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "catalogue/catalogue.h"
#include "ui/path_drop.h"
#include "ui/ui_kit.h"
#include "ui/widgets.h"

namespace lumitrel {

namespace {

// A tab page whose contents scroll when the window is short, so nothing of
// fixed height is ever squeezed; the page itself stays the notebook's page.
QWidget* scrolling_content(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(page->objectName() + QStringLiteral("_scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // Asks for the whole page, so the window shows it when there is room.
  scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget(scroll);
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  layout->addWidget(scroll);
  return content;
}

}  // namespace

InputTabs::InputTabs(const WindowContext& context, QWidget* parent)
    : QTabWidget(parent), form_(context.form), host_(context.host), dialogs_(context.dialogs) {
  setObjectName(QStringLiteral("nb"));
  auto add_page = [this](QWidget*& page, const QString& name, const QString& title) {
    page = new QWidget(this);
    page->setObjectName(name);
    addTab(page, title);
    return scrolling_content(page);
  };
  buildEditPage(
      add_page(editPage_, QStringLiteral("tab_edit"), QStringLiteral("图片编辑（SeedEdit）")));
  buildImagePage(
      add_page(imagePage_, QStringLiteral("tab_img"), QStringLiteral("图片生成（Seedream）")));
  buildVideoPage(
      add_page(videoPage_, QStringLiteral("tab_video"), QStringLiteral("视频生成（Seedance）")));

  // Photos, folders or a URL TXT dropped onto a page go where its sources go.
  new PathDropTarget(editPage_,
                     [this](const QStringList& paths) { dropSources(form_.var_edit_urls, paths); });
  new PathDropTarget(videoPage_, [this](const QStringList& paths) {
    dropSources(form_.var_video_image_urls, paths);
  });

  // The lists follow the model; the window calls followModel once its log exists.
  for (FormValue* value :
       {&form_.var_model, &form_.var_mode, &form_.var_video_input_mode, &form_.var_img_group})
    value->subscribe(this, [this] { followModel(); });

  // A tab is a mode: no other one is chosen while a run is on.
  form_.var_status.subscribe(this, [this] {
    const bool on = runIsOn(form_.var_status.text());
    for (int i = 0; i < count(); ++i) setTabEnabled(i, !on || i == currentIndex());
  });

  // The notebook asks for the height of the page shown, not of its tallest
  // page: a short page leaves the spare height to the log.
  const auto fitShownPage = [this] {
    for (int i = 0; i < count(); ++i) {
      widget(i)->setSizePolicy(QSizePolicy::Preferred,
                               i == currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    updateGeometry();
    Q_EMIT pageShown();
  };
  connect(this, &QTabWidget::currentChanged, this, fitShownPage);
  fitShownPage();

  // Queued, as a notebook reports the change after the handler that selected the page.
  connect(this, &QTabWidget::currentChanged, this, &InputTabs::pageChanged, Qt::QueuedConnection);
}

void InputTabs::showMode(const QString& mode) {
  setCurrentWidget(mode == MODE_EDIT ? editPage_ : mode == MODE_IMAGE ? imagePage_ : videoPage_);
  const bool text_to_video = form_.var_video_input_mode.text() == VIDEO_INPUT_TEXT;
  firstFrameLabel_->setStyleSheet(text_to_video ? QStringLiteral("color: #999;")
                                                : QStringLiteral("color: #000;"));
  firstFrameEntry_->setEnabled(!text_to_video);
  firstFramePick_->setEnabled(!text_to_video);
}

void InputTabs::pageChanged() {
  QWidget* page = currentWidget();
  if (page == editPage_) {
    Q_EMIT modeChosen(MODE_EDIT);
  } else if (page == imagePage_) {
    Q_EMIT modeChosen(MODE_IMAGE);
  } else if (page == videoPage_) {
    Q_EMIT modeChosen(MODE_VIDEO);
  }
}

QPlainTextEdit* InputTabs::promptArea(QWidget* parent, FormValue& value, const QString& name,
                                      int lines) {
  auto* area = new QPlainTextEdit(parent);
  area->setObjectName(name);
  area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  area->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  area->setFixedHeight(textLineHeight(area->font()) * lines + 16);
  // Tab moves on, as in every other field; a prompt has no use for tab characters.
  area->setTabChangesFocus(true);
  bind(area, value);
  return area;
}

QGridLayout* InputTabs::pageGrid(QWidget* page) {
  auto* g = new QGridLayout(page);
  g->setContentsMargins(8, 8, 8, 8);
  g->setHorizontalSpacing(0);
  g->setVerticalSpacing(0);
  return g;
}

QLineEdit* InputTabs::entry(QWidget* parent, FormValue& value, const QString& name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  bind(e, value);
  return e;
}

void InputTabs::buildEditPage(QWidget* tab) {
  QGridLayout* g = pageGrid(tab);
  for (int c : {1, 2, 3}) g->setColumnStretch(c, 1);
  auto label = [&](const QString& text, int row, int vgap = 3,
                   Qt::Alignment align = Qt::AlignLeft) {
    g->addWidget(padded(new QLabel(text, tab), 0, 6, vgap, vgap), row, 0, align);
  };

  label(QStringLiteral("图片 URL / URL TXT："), 0);
  QLineEdit* urls = entry(tab, form_.var_edit_urls, QStringLiteral("ent_edit_urls"));
  new PathDropTarget(urls,
                     [this](const QStringList& paths) { dropSources(form_.var_edit_urls, paths); });
  g->addWidget(padded(urls, 0, 0, 2, 2), 0, 1, 1, 4);
  g->addWidget(padded(button(QStringLiteral("选择 TXT"), ButtonStyle::Small, tab,
                             [this] { chooseTextFile(form_.var_edit_urls); }),
                      6, 0, 0, 0),
               0, 5, Qt::AlignLeft);

  label(QStringLiteral("提示词 TXT："), 1);
  g->addWidget(
      padded(entry(tab, form_.var_prompt_txt, QStringLiteral("ent_prompt_txt_edit")), 0, 0, 2, 2),
      1, 1, 1, 4);
  g->addWidget(padded(button(QStringLiteral("选择文件"), ButtonStyle::Small, tab,
                             [this] { chooseTextFile(form_.var_prompt_txt); }),
                      6, 0, 0, 0),
               1, 5, Qt::AlignLeft);

  label(QStringLiteral("蒙版 URL（可选）："), 2);
  g->addWidget(padded(entry(tab, form_.var_edit_mask, QStringLiteral("ent_edit_mask")), 0, 0, 2, 2),
               2, 1, 1, 5);

  label(QStringLiteral("默认提示词："), 3, 4, Qt::AlignLeft | Qt::AlignTop);
  QPlainTextEdit* prompts =
      promptArea(tab, form_.txt_edit_prompt, QStringLiteral("txt_edit_prompt"), 4);
  g->addWidget(padded(prompts, 0, 0, 2, 2), 3, 1, 1, 5);

  label(QStringLiteral("负面提示："), 4);
  g->addWidget(padded(entry(tab, form_.var_edit_neg, QStringLiteral("ent_edit_neg")), 0, 0, 2, 2),
               4, 1, 1, 5);

  label(QStringLiteral("常用模板："), 5);
  QStringList labels;
  for (const auto& [name, text] : NEGATIVE_PROMPT_TEMPLATES) labels << name;
  QComboBox* templates =
      boundCombo(labels, 0, form_.var_edit_neg_template, QStringLiteral("cb_edit_neg_tpl"), tab);
  connect(templates, &QComboBox::activated, this, [this] { applyNegativeTemplate(false); });
  g->addWidget(padded(templates, 0, 0, 2, 2), 5, 1, 1, 2);
  g->addWidget(padded(button(QStringLiteral("填入模板"), ButtonStyle::Small, tab,
                             [this] { applyNegativeTemplate(false); }),
                      6, 4, 0, 0),
               5, 3, Qt::AlignLeft);
  g->addWidget(padded(button(QStringLiteral("追加模板"), ButtonStyle::Small, tab,
                             [this] { applyNegativeTemplate(true); }),
                      2, 4, 0, 0),
               5, 4, Qt::AlignLeft);
  QLabel* tip = hintLabel(tab, QString());
  tip->setText(QStringLiteral("中文可用；建议先用模板再微调"));
  g->addWidget(tip, 5, 5, Qt::AlignLeft);

  auto* params = new QWidget(tab);
  auto* p = new QGridLayout(params);
  p->setContentsMargins(0, 6, 0, 0);
  p->setHorizontalSpacing(0);
  p->setColumnStretch(7, 1);
  p->addWidget(new QLabel(QStringLiteral("重绘强度(0~1)："), params), 0, 0, Qt::AlignLeft);
  auto* strength = boundNumber(0.0, 1.0, 0.1, 8, form_.var_edit_strength,
                               QStringLiteral("spn_edit_strength"), params);
  p->addWidget(padded(strength, 4, 14, 0, 0), 0, 1, Qt::AlignLeft);
  auto* wm = boundCheck(QStringLiteral("添加水印（全局）"), form_.var_wm,
                        QStringLiteral("chk_wm_edit"), params);
  p->addWidget(wm, 0, 2, Qt::AlignLeft);
  QLabel* note = hintLabel(params, QString(), 760);
  note->setText(
      QStringLiteral("说明：数值越低越保留原图，越高改动越大；URL 支持直接粘贴多个或选择 TXT。"));
  note->setContentsMargins(0, 4, 0, 0);
  p->addWidget(note, 1, 0, 1, 8);
  g->addWidget(params, 6, 0, 1, 6);
  g->setRowStretch(7, 1);
}

void InputTabs::applyNegativeTemplate(bool append) {
  const QString label = form_.var_edit_neg_template.text().trimmed();
  const QString* tpl = label.isEmpty() ? nullptr : table_find(NEGATIVE_PROMPT_TEMPLATES, label);
  if (!tpl) return;
  const QString text = tpl->trimmed();
  if (text.isEmpty()) return;
  const QString current = form_.var_edit_neg.text().trimmed();
  if (append && !current.isEmpty()) {
    const bool ends_with_comma = current.endsWith(u',') || current.endsWith(u'，');
    form_.var_edit_neg.set_text(
        current + (ends_with_comma ? QStringLiteral(" ") : QStringLiteral(", ")) + text);
    host_.appendLog(QStringLiteral("已追加负面模板：") + label);
    return;
  }
  form_.var_edit_neg.set_text(text);
  host_.appendLog(QStringLiteral("已填入负面模板：") + label);
}

void InputTabs::dropSources(FormValue& value, const QStringList& paths) {
  // One TXT is a list, as "选择 TXT" would pick it; anything else is the sources themselves.
  const bool txt =
      paths.size() == 1 && QFileInfo(paths.first()).isFile() &&
      QFileInfo(paths.first()).suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0;
  value.set_text(txt ? paths.first() : sourcesText(paths));
  if (&value == &form_.var_video_image_urls &&
      form_.var_video_input_mode.text() != VIDEO_INPUT_IMAGE) {
    // First frames were dropped: this is image-to-video.
    form_.var_video_input_mode.set_text(VIDEO_INPUT_IMAGE);
    Q_EMIT videoInputChanged();
  }
}

void InputTabs::chooseTextFile(FormValue& value) {
  const QString path = dialogs_.chooseTextFile(window());
  if (!path.isEmpty()) value.set_text(path);
}

}  // namespace lumitrel
