#include "ui/input_tabs.h"
#include "catalogue/tx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <functional>
#include <map>
#include <memory>

#include "catalogue/catalogue.h"
#include "client/ark_error.h"
#include "client/log_text.h"
#include "engine/inputs/task_table.h"
#include "ui/flow_layout.h"
#include "ui/path_drop.h"
#include "ui/source_strip.h"
#include "ui/ui_kit.h"
#include "ui/widgets.h"

namespace lumitrel {

namespace {

// A tab page whose contents scroll when the window is short, so nothing of
// fixed height is ever squeezed; the page itself stays the notebook's page.
QWidget* scrolling_content(QWidget* page) {
  // Puts a scroll area into `page` and returns the inner widget, which is the one to fill. The
  // page must already have its object name, since the scroll area's name is made from it:
  // `tab_img` gives `tab_img_scroll`.
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(page->objectName() + QStringLiteral("_scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The content grows and shrinks with the view, and scroll bars appear only once the view is
  // smaller than the content's minimum size.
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

// A prompt area asks for eight lines and takes what the page can spare; it
// gives way down to its least before the page scrolls.
class PromptEdit : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  QSize sizeHint() const override {
    return {QPlainTextEdit::sizeHint().width(),
            std::max(minimumHeight(), textLineHeight(font()) * 8 + 16)};
  }
};

}  // namespace

InputTabs::InputTabs(const WindowContext& context, QWidget* parent)
    : QTabWidget(parent),
      form_(context.form),
      display_(context.display),
      host_(context.host),
      dialogs_(context.dialogs) {
  setObjectName(QStringLiteral("nb"));
  auto add_page = [this](QWidget*& page, const QString& name, const QString& title) {
    page = new QWidget(this);
    page->setObjectName(name);
    addTab(page, title);
    return scrolling_content(page);
  };
  buildEditPage(add_page(editPage_, QStringLiteral("tab_edit"), tx("图片编辑（SeedEdit）")));
  buildImagePage(add_page(imagePage_, QStringLiteral("tab_img"), tx("图片生成（Seedream）")));
  buildVideoPage(add_page(videoPage_, QStringLiteral("tab_video"), tx("视频生成（Seedance）")));
  // The task table of the page shown, beside the tabs: no height taken from the page.
  setCornerWidget(tableBar(this), Qt::TopRightCorner);

  // Photos, folders or a URL TXT dropped onto a page go where its sources go;
  // a CSV is the page's task table.
  auto csv = [](const QStringList& paths) {
    return paths.size() == 1 && QFileInfo(paths.first()).isFile() &&
           QFileInfo(paths.first()).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) ==
               0;
  };
  new PathDropTarget(editPage_, [this, csv](const QStringList& paths) {
    if (csv(paths)) {
      form_.var_edit_table.set_text(paths.first());
    } else {
      dropSources(form_.var_edit_urls, paths);
    }
  });
  new PathDropTarget(imagePage_, [this, csv](const QStringList& paths) {
    if (csv(paths)) form_.var_img_table.set_text(paths.first());
  });
  new PathDropTarget(videoPage_, [this, csv](const QStringList& paths) {
    if (csv(paths)) {
      form_.var_video_table.set_text(paths.first());
    } else {
      dropSources(form_.var_video_image_urls, paths);
    }
  });

  // The lists follow the model; the window calls followModel once its log exists.
  for (FormValue* value :
       {&form_.var_model, &form_.var_mode, &form_.var_video_input_mode, &form_.var_img_group})
    value->subscribe(this, [this] { followModel(); });

  // A tab is a mode: no other one is chosen while a run is on.
  display_.status.subscribe(this, [this] {
    const bool on = display_.runIsOn();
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
  firstFramePicks_->setEnabled(!text_to_video);
}

// Asks for the current page when the queued call arrives, not for the one at the time of the
// signal. After two quick changes both calls therefore report the final page.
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
  auto* area = new PromptEdit(parent);
  area->setObjectName(name);
  area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  area->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // At least `lines` lines; the page's spare height goes to the prompts.
  area->setMinimumHeight(textLineHeight(area->font()) * lines + 16);
  area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Tab moves on, as in every other field; a prompt has no use for tab characters.
  area->setTabChangesFocus(true);
  bind(area, value);
  return area;
}

// The grid has no spacing of its own because the gaps come from padded() around each field. It
// becomes the layout of `page`, which can have only one, so call this once for a page.
QGridLayout* InputTabs::pageGrid(QWidget* page) {
  auto* g = new QGridLayout(page);
  g->setContentsMargins(8, 8, 8, 8);
  g->setHorizontalSpacing(0);
  g->setVerticalSpacing(0);
  return g;
}

// The name is also what tableListFields goes by, so renaming an entry can change whether a task
// table greys it.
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

  label(tx("图片 URL / URL TXT："), 0, 3, Qt::AlignLeft | Qt::AlignTop);
  QLineEdit* urls = entry(tab, form_.var_edit_urls, QStringLiteral("ent_edit_urls"));
  new PathDropTarget(urls,
                     [this](const QStringList& paths) { dropSources(form_.var_edit_urls, paths); });
  g->addWidget(withSources(urls, form_.var_edit_urls, QStringLiteral("strip_edit_sources")), 0, 1,
               1, 4);
  QPushButton* txt = button(tx("选择 TXT"), ButtonStyle::Small, tab,
                            [this] { chooseTextFile(form_.var_edit_urls); });
  g->addWidget(
      padded(sourceButtons(tab, txt, form_.var_edit_urls, QStringLiteral("edit")), 6, 0, 0, 0), 0,
      5, Qt::AlignLeft | Qt::AlignTop);

  label(tx("提示词 TXT："), 1);
  g->addWidget(
      padded(entry(tab, form_.var_prompt_txt, QStringLiteral("ent_prompt_txt_edit")), 0, 0, 2, 2),
      1, 1, 1, 4);
  g->addWidget(padded(button(tx("选择文件"), ButtonStyle::Small, tab,
                             [this] { chooseTextFile(form_.var_prompt_txt); }),
                      6, 0, 0, 0),
               1, 5, Qt::AlignLeft);

  label(tx("蒙版 URL（可选）："), 2);
  g->addWidget(padded(entry(tab, form_.var_edit_mask, QStringLiteral("ent_edit_mask")), 0, 0, 2, 2),
               2, 1, 1, 5);

  label(tx("默认提示词："), 3, 4, Qt::AlignLeft | Qt::AlignTop);
  QPlainTextEdit* prompts =
      promptArea(tab, form_.txt_edit_prompt, QStringLiteral("txt_edit_prompt"), 4);
  g->addWidget(padded(prompts, 0, 0, 2, 2), 3, 1, 1, 5);

  label(tx("负面提示："), 4);
  g->addWidget(padded(entry(tab, form_.var_edit_neg, QStringLiteral("ent_edit_neg")), 0, 0, 2, 2),
               4, 1, 1, 5);

  // The templates and the edit's strength share one row that wraps when
  // narrow, and their two notes one hint row: the prompts keep the height.
  label(tx("常用模板："), 5);
  auto* choices = new QWidget(tab);
  QStringList labels;
  for (const auto& [name, text] : NEGATIVE_PROMPT_TEMPLATES) labels << name;
  QComboBox* templates = boundCombo(labels, 0, form_.var_edit_neg_template,
                                    QStringLiteral("cb_edit_neg_tpl"), choices);
  connect(templates, &QComboBox::activated, this, [this] { applyNegativeTemplate(false); });
  auto* strength = boundNumber(0.0, 1.0, 0.1, 8, form_.var_edit_strength,
                               QStringLiteral("spn_edit_strength"), choices);
  auto* wm =
      boundCheck(tx("添加水印（全局）"), form_.var_wm, QStringLiteral("chk_wm_edit"), choices);
  auto* strengthLabel = new QLabel(tx("重绘强度(0~1)："), choices);
  auto* choiceLine = new FlowLayout(choices, kUiGap, 4);
  choiceLine->addWidget(templates);
  choiceLine->addWidget(button(tx("填入模板"), ButtonStyle::Small, choices,
                               [this] { applyNegativeTemplate(false); }));
  choiceLine->addWidget(
      button(tx("追加模板"), ButtonStyle::Small, choices, [this] { applyNegativeTemplate(true); }));
  choiceLine->addItem(new QSpacerItem(kUiGapWide, 1, QSizePolicy::Fixed));
  choiceLine->addWidget(strengthLabel);
  choiceLine->addWidget(strength);
  choiceLine->addWidget(wm);
  g->addWidget(padded(choices, 0, 0, 2, 2), 5, 1, 1, 5);

  auto* notes = new QWidget(tab);
  auto* noteLine = new FlowLayout(notes, kUiGapWide, 2);
  QLabel* tip = hintLabel(notes, QString());
  tip->setText(tx("中文可用；建议先用模板再微调"));
  QLabel* note = hintLabel(notes, QString());
  note->setText(tx("说明：数值越低越保留原图，越高改动越大；URL 支持直接粘贴多个或选择 TXT。"));
  noteLine->addWidget(tip);
  noteLine->addWidget(note);
  g->addWidget(padded(notes, 0, 0, 2, 0), 6, 0, 1, 6);
  g->setRowStretch(3, 1);  // the prompts take the page's spare height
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
    host_.appendLog(tx("已追加负面模板：") + label);
    return;
  }
  form_.var_edit_neg.set_text(text);
  host_.appendLog(tx("已填入负面模板：") + label);
}

// Replaces what the value held; dropped paths are not added to an earlier list.
void InputTabs::dropSources(FormValue& value, const QStringList& paths) {
  // One TXT is a list, as "选择 TXT" would pick it; anything else is the sources themselves.
  const bool txt =
      paths.size() == 1 && QFileInfo(paths.first()).isFile() &&
      QFileInfo(paths.first()).suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0;
  value.set_text(txt ? paths.first() : sourcesText(paths));
  // Compares addresses, not texts, to tell which field was given: only drops on the video's
  // first-frame value may change the input mode.
  if (&value == &form_.var_video_image_urls &&
      form_.var_video_input_mode.text() != VIDEO_INPUT_IMAGE) {
    // First frames were dropped: this is image-to-video.
    form_.var_video_input_mode.set_text(VIDEO_INPUT_IMAGE);
    Q_EMIT videoInputChanged();
  }
}

// Ends the table reading first. A running job holds a plain pointer to the bar, which is a child
// widget and is deleted only later, in the base class's destructor. Calls already queued for the
// bar are dropped by Qt when it goes.
InputTabs::~InputTabs() {
  tableReading_.shutdown();
}

// Returns the form value itself, so callers can write to it as well as read it. The page is looked
// up at each call, so a button's handler acts on the page shown when it is clicked.
FormValue& InputTabs::shownTable() {
  QWidget* page = currentWidget();
  return page == editPage_    ? form_.var_edit_table
         : page == imagePage_ ? form_.var_img_table
                              : form_.var_video_table;
}

namespace {

// The page's lists that a task table takes the place of.
QList<QWidget*> tableListFields(QWidget* page) {
  // Searches the whole tree below the page, as the fields sit inside the scroll area and padding
  // widgets. It takes a snapshot: a field created after the call is not in the list.
  QList<QWidget*> fields;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    const QString name = w->objectName();
    if (name.startsWith(QStringLiteral("txt_")) ||
        name.startsWith(QStringLiteral("ent_prompt_txt")) ||
        name == QStringLiteral("ent_edit_urls") || name == QStringLiteral("ent_video_image"))
      fields << w;
  }
  return fields;
}

}  // namespace

QPushButton* InputTabs::addTableButtons(QWidget* bar, QHBoxLayout* row, QLabel* label) {
  row->addWidget(label, 1);
  QPushButton* choose = button(tx("任务表…"), ButtonStyle::Small, bar, [this] {
    const QString path = dialogs_.chooseTableFile(window());
    if (!path.isEmpty()) shownTable().set_text(path);
  });
  choose->setObjectName(QStringLiteral("btn_table"));
  choose->setToolTip(
      tx("用 CSV 表格逐行指定本页的任务：提示词、图片（多张用分号或换行分隔）、角色、尺寸、比例、"
         "分辨率、时长、种子、数量、音频、文件名。\n选用后，本页的提示词和图片列表不再使用。"
         "把 CSV 文件拖到本页也可以。"));
  // The chip's ✕: the page's own lists come back.
  QPushButton* clear =
      button(QStringLiteral("✕"), ButtonStyle::Small, bar, [this] { shownTable().set_text({}); });
  clear->setObjectName(QStringLiteral("btn_table_clear"));
  clear->setToolTip(tx("清除任务表，改用本页的列表"));
  clear->setAccessibleName(tx("清除"));
  QPushButton* example =
      button(tx("模板"), ButtonStyle::Small, bar, [this] { writeTemplate(form_.var_mode.text()); });
  example->setObjectName(QStringLiteral("btn_table_template"));
  example->setToolTip(tx("写出本页模式的示例任务表（CSV，可用 Excel 或 WPS 编辑）"));
  QPushButton* grid = button(tx("变量/对比"), ButtonStyle::Small, bar,
                             [this] { display_.show_grid.set_flag(!display_.show_grid.flag()); });
  grid->setObjectName(QStringLiteral("btn_grid"));
  grid->setToolTip(
      tx("提示词模板的变量（{颜色} "
         "由“颜色=红,蓝”填入）与对比轴（模型、尺寸、种子……）：一次生成所有组合，"
         "结果排成对比表"));
  row->addWidget(choose);
  row->addWidget(clear);
  row->addWidget(example);
  row->addWidget(grid);
  return clear;
}

QWidget* InputTabs::tableBar(QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("bar_table"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 0, 0, 2);
  row->setSpacing(4);
  auto* label = new QLabel(bar);
  label->setObjectName(QStringLiteral("lbl_table"));
  label->setTextFormat(Qt::PlainText);
  // A long file name is cut at the chip's width (the tooltip holds it whole).
  label->setMaximumWidth(240);
  label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  QPushButton* clear = addTableButtons(bar, row, label);
  // A page's own lists step aside while its table is set.
  const std::vector<std::pair<FormValue*, QList<QWidget*>>> pages = {
      {&form_.var_edit_table, tableListFields(editPage_)},
      {&form_.var_img_table, tableListFields(imagePage_)},
      {&form_.var_video_table, tableListFields(videoPage_)}};
  auto seen = std::make_shared<std::map<QString, QString>>();  // file stamp -> what it held
  auto follow = std::make_shared<std::function<void()>>();
  *follow = [this, bar, label, clear, pages, seen, weakFollow = std::weak_ptr(follow)] {
    for (const auto& [table, fields] : pages) {
      for (QWidget* w : fields) w->setEnabled(table->text().trimmed().isEmpty());
    }
    const QString path = shownTable().text().trimmed();
    clear->setVisible(!path.isEmpty());
    const bool chip = !path.isEmpty();
    setStyleState(label, "uiStyle", chip ? QStringLiteral("Chip") : QStringLiteral("Hint"));
    // Unused, the chip steps aside and the tab strip keeps the width.
    label->setVisible(chip);
    if (path.isEmpty()) {
      label->setText(tx("任务表：未使用"));
      label->setToolTip({});
      return;
    }
    // Read again only when the file changed: a page turned shows what was read.
    const QFileInfo info(path);
    const QString stamp = QStringLiteral("%1|%2|%3")
                              .arg(path)
                              .arg(info.size())
                              .arg(info.lastModified().toMSecsSinceEpoch());
    QString& state = (*seen)[stamp];
    if (state.isEmpty()) {
      // Read on a thread of its own: a table of 100,000 rows takes a moment.
      state = tx("读取中…");
      tableReading_.run([bar, path, stamp, seen, weakFollow] {
        QString counted;
        try {
          counted = txn("%1 行", static_cast<qint64>(read_task_table(path).rows.size()));
        } catch (const std::exception& e) {
          counted = tx("无法读取：") + cut_text(error_message(e).section(u'\n', 0, 0), 80);
        }
        QMetaObject::invokeMethod(
            bar,
            [seen, stamp, counted, weakFollow] {
              (*seen)[stamp] = counted;
              if (const auto again = weakFollow.lock()) (*again)();
            },
            Qt::QueuedConnection);
      });
    }
    const QString text = tx("任务表：%1（%2）").arg(QFileInfo(path).fileName(), state);
    label->setText(text);
    label->setToolTip(text + u'\n' + path);
  };
  for (FormValue* table : {&form_.var_edit_table, &form_.var_img_table, &form_.var_video_table})
    table->subscribe(bar, [follow] { (*follow)(); });
  connect(this, &QTabWidget::currentChanged, bar, [follow] { (*follow)(); });
  (*follow)();
  return bar;
}

void InputTabs::writeTemplate(const QString& mode) {
  const QString name = mode == MODE_EDIT    ? QStringLiteral("任务表模板-图片编辑.csv")
                       : mode == MODE_IMAGE ? QStringLiteral("任务表模板-图片生成.csv")
                                            : QStringLiteral("任务表模板-视频生成.csv");
  const QString path = dialogs_.chooseSaveFile(window(), name);
  if (path.isEmpty()) return;
  QSaveFile file(path);
  const QByteArray bytes = task_table_template(mode);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    dialogs_.message(window(), BoxKind::Error, tx("模板"), tx("无法写入：") + path);
    return;
  }
  host_.appendLog(tx("已写出任务表模板：") + path);
  if (mode != MODE_VIDEO) return;
  // Beside it, a table of stories: chained shots, takes and a keyframe.
  const QString stories = QFileInfo(path).dir().filePath(QStringLiteral("故事表模板.csv"));
  QSaveFile story(stories);
  const QByteArray storyBytes = story_table_template();
  if (story.open(QIODevice::WriteOnly) && story.write(storyBytes) == storyBytes.size() &&
      story.commit())
    host_.appendLog(tx("已写出故事表模板：") + stories);
}

QWidget* InputTabs::withSources(QLineEdit* field, FormValue& value, const QString& name) {
  // The field, and under it what it holds (hidden while it is empty).
  auto* box = new QWidget(field->parentWidget());
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 2, 0, 2);
  v->setSpacing(2);
  field->setParent(box);
  v->addWidget(field);
  v->addWidget(new SourceStrip(value, name, box));
  return box;
}

QWidget* InputTabs::sourceButtons(QWidget* page, QPushButton* txt, FormValue& value,
                                  const QString& prefix) {
  // Photos and folders picked as they would be dropped: a list TXT keeps its own button.
  auto* box = new QWidget(page);
  auto* row = new FlowLayout(box, 4, 2);
  txt->setParent(box);
  row->addWidget(txt);
  QPushButton* images = button(tx("选择图片…"), ButtonStyle::Small, box, [this, &value] {
    const QStringList picked = dialogs_.chooseImages(window());
    if (!picked.isEmpty()) dropSources(value, picked);
  });
  images->setObjectName(QStringLiteral("btn_%1_pick_images").arg(prefix));
  images->setToolTip(tx("选择一张或多张本地图片（JPEG、PNG、WebP…）"));
  row->addWidget(images);
  QPushButton* folder = button(tx("选择文件夹…"), ButtonStyle::Small, box, [this, &value] {
    const QString picked = dialogs_.chooseFolder(window(), QString());
    if (!picked.isEmpty()) dropSources(value, {picked});
  });
  folder->setObjectName(QStringLiteral("btn_%1_pick_folder").arg(prefix));
  folder->setToolTip(tx("使用文件夹中的全部图片（按文件名顺序）"));
  row->addWidget(folder);
  return box;
}

// Cancelling keeps the path already in the field.
void InputTabs::chooseTextFile(FormValue& value) {
  const QString path = dialogs_.chooseTextFile(window());
  if (!path.isEmpty()) value.set_text(path);
}

}  // namespace lumitrel
