// The three input tabs.
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "catalogue/catalogue.h"
#include "ui/app.h"
#include "ui/path_drop.h"
#include "ui/ui_kit.h"
#include "ui/widgets.h"

namespace lumitrel {

namespace {

// Builds the input tabs for image editing, image generation and video generation, and applies
// template, drop and file choices to the form. Each tab page gets a scroll area, and its builder
// fills a grid inside that. Fields are tied to FormValue members through bind and the bound_
// helpers, and the handlers change the form value rather than the widget. Dropped paths and chosen
// files end up in the same form values as typed text. Tab changes and a new video input mode lead
// on to the mode refresh, which updates the controls that depend on them.
QPlainTextEdit* prompt_area(QWidget* parent, const QString& name, int lines) {
  auto* area = new QPlainTextEdit(parent);
  area->setObjectName(name);
  area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  area->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Room for the given number of text lines plus 16 px: four lines of 20 px give 96 px. The height
  // is fixed, so longer text scrolls inside the field.
  area->setFixedHeight(text_line_height(area->font()) * lines + 16);
  return area;
}

// A tab page whose contents scroll when the window is short, so nothing of
// fixed height is ever squeezed; the page itself stays the notebook's page.
QWidget* scrolling_content(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(page);
  // Built from the page's name, so the page must be named before this call: tab_edit gives
  // tab_edit_scroll.
  scroll->setObjectName(page->objectName() + QStringLiteral("_scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the content follow the viewport's width and height, while it keeps at least its minimum
  // size and scrolls beyond that.
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget(scroll);
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  layout->addWidget(scroll);
  return content;
}

QGridLayout* grid_of(QWidget* tab) {
  auto* g = new QGridLayout(tab);
  g->setContentsMargins(8, 8, 8, 8);
  // The grid itself adds no gaps between cells; they come from padded() around single widgets, so
  // a new row needs its own padding.
  g->setHorizontalSpacing(0);
  g->setVerticalSpacing(0);
  return g;
}

QLineEdit* entry(QWidget* parent, FormValue& value, const QString& name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  // Several fields may share one value: the prompt TXT field on each of the three tabs is tied to
  // form.var_prompt_txt.
  bind(e, value);
  return e;
}

}  // namespace

void App::_build_input_tabs(QVBoxLayout* parent) {
  QWidget* card = add_card(parent, QStringLiteral("输入参数"), QStringLiteral("card_inputs"), 1);
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(0, 0, 0, 0);
  nb = new QTabWidget(card);
  nb->setObjectName(QStringLiteral("nb"));
  v->addWidget(nb);

  tab_edit = new QWidget(nb);
  tab_edit->setObjectName(QStringLiteral("tab_edit"));
  nb->addTab(tab_edit, QStringLiteral("图片编辑（SeedEdit）"));
  // The builder fills the scrolled content, but nb keeps tab_edit itself as its page, because
  // _on_notebook_tab_changed compares currentWidget() with that pointer.
  _build_tab_edit(scrolling_content(tab_edit));
  tab_img = new QWidget(nb);
  tab_img->setObjectName(QStringLiteral("tab_img"));
  nb->addTab(tab_img, QStringLiteral("图片生成（Seedream）"));
  _build_tab_img(scrolling_content(tab_img));
  tab_video = new QWidget(nb);
  tab_video->setObjectName(QStringLiteral("tab_video"));
  nb->addTab(tab_video, QStringLiteral("视频生成（Seedance）"));
  _build_tab_video(scrolling_content(tab_video));

  // Photos, folders or a URL TXT dropped onto a tab go where its sources go.
  new PathDropTarget(tab_edit,
                     [this](const QStringList& paths) { drop_sources(form.var_edit_urls, paths); });
  // Goes to the same value as the first-frame field, and drop_sources also switches the input
  // mode. The image tab has no target, as it has no field for source pictures.
  new PathDropTarget(tab_video, [this](const QStringList& paths) {
    drop_sources(form.var_video_image_urls, paths);
  });

  // Queued, as a notebook reports the change after the handler that selected the tab.
  connect(
      nb, &QTabWidget::currentChanged, this, [this] { _on_notebook_tab_changed(); },
      Qt::QueuedConnection);
}

void App::_build_tab_edit(QWidget* tab) {
  QGridLayout* g = grid_of(tab);
  // Columns 1 to 3 share the spare width evenly; the captions in column 0 and the buttons in
  // column 5 do not stretch.
  for (int c : {1, 2, 3}) g->setColumnStretch(c, 1);
  // Puts a caption into column 0. The prompt row asks for top alignment, since its field is
  // several lines high and a centred caption would sit beside its middle.
  auto label = [&](const QString& text, int row, int vgap = 3,
                   Qt::Alignment align = Qt::AlignLeft) {
    g->addWidget(padded(new QLabel(text, tab), 0, 6, vgap, vgap), row, 0, align);
  };

  label(QStringLiteral("图片 URL / URL TXT："), 0);
  QLineEdit* urls = entry(tab, form.var_edit_urls, QStringLiteral("ent_edit_urls"));
  // A line edit accepts drops by itself, so it gets a target of its own instead of relying on the
  // one of the tab around it.
  new PathDropTarget(urls,
                     [this](const QStringList& paths) { drop_sources(form.var_edit_urls, paths); });
  g->addWidget(padded(urls, 0, 0, 2, 2), 0, 1, 1, 4);
  // Only the path is stored; the list in the file is not read here.
  g->addWidget(padded(button(QStringLiteral("选择 TXT"), ButtonStyle::Small, tab,
                             [this] { _choose_text_to(form.var_edit_urls); }),
                      6, 0, 0, 0),
               0, 5, Qt::AlignLeft);

  label(QStringLiteral("提示词 TXT："), 1);
  g->addWidget(
      padded(entry(tab, form.var_prompt_txt, QStringLiteral("ent_prompt_txt_edit")), 0, 0, 2, 2), 1,
      1, 1, 4);
  g->addWidget(padded(button(QStringLiteral("选择文件"), ButtonStyle::Small, tab,
                             [this] { _choose_text_to(form.var_prompt_txt); }),
                      6, 0, 0, 0),
               1, 5, Qt::AlignLeft);

  label(QStringLiteral("蒙版 URL（可选）："), 2);
  g->addWidget(padded(entry(tab, form.var_edit_mask, QStringLiteral("ent_edit_mask")), 0, 0, 2, 2),
               2, 1, 1, 5);

  label(QStringLiteral("默认提示词："), 3, 4, Qt::AlignLeft | Qt::AlignTop);
  txt_edit_prompt = prompt_area(tab, QStringLiteral("txt_edit_prompt"), 4);
  // Two things share this name: the member is the widget, form.txt_edit_prompt is the value it is
  // tied to.
  bind(txt_edit_prompt, form.txt_edit_prompt);
  g->addWidget(padded(txt_edit_prompt, 0, 0, 2, 2), 3, 1, 1, 5);

  label(QStringLiteral("负面提示："), 4);
  g->addWidget(padded(entry(tab, form.var_edit_neg, QStringLiteral("ent_edit_neg")), 0, 0, 2, 2), 4,
               1, 1, 5);

  label(QStringLiteral("常用模板："), 5);
  QStringList labels;
  // The template names are both the captions and the lookup keys that _apply_edit_neg_template
  // uses, so a renamed entry must change in the table.
  for (const auto& [name, text] : NEGATIVE_PROMPT_TEMPLATES) labels << name;
  cb_edit_neg_tpl =
      bound_combo(labels, 0, form.var_edit_neg_template, QStringLiteral("cb_edit_neg_tpl"), tab);
  // activated fires only when the user picks an entry, also for the one already selected. Setting
  // the value from code therefore does not overwrite the negative prompt.
  connect(cb_edit_neg_tpl, &QComboBox::activated, this,
          [this] { _apply_edit_neg_template(false); });
  g->addWidget(padded(cb_edit_neg_tpl, 0, 0, 2, 2), 5, 1, 1, 2);
  g->addWidget(padded(button(QStringLiteral("填入模板"), ButtonStyle::Small, tab,
                             [this] { _apply_edit_neg_template(false); }),
                      6, 4, 0, 0),
               5, 3, Qt::AlignLeft);
  g->addWidget(padded(button(QStringLiteral("追加模板"), ButtonStyle::Small, tab,
                             [this] { _apply_edit_neg_template(true); }),
                      2, 4, 0, 0),
               5, 4, Qt::AlignLeft);
  QLabel* tip = hint_label(tab, QString());
  tip->setText(QStringLiteral("中文可用；建议先用模板再微调"));
  g->addWidget(tip, 5, 5, Qt::AlignLeft);

  auto* params = new QWidget(tab);
  auto* p = new QGridLayout(params);
  p->setContentsMargins(0, 6, 0, 0);
  p->setHorizontalSpacing(0);
  // No control sits in column 7, which absorbs the spare width, so the controls stay together at
  // the left.
  p->setColumnStretch(7, 1);
  p->addWidget(new QLabel(QStringLiteral("重绘强度(0~1)："), params), 0, 0, Qt::AlignLeft);
  auto* strength = bound_number(0.0, 1.0, 0.1, 8, form.var_edit_strength,
                                QStringLiteral("spn_edit_strength"), params);
  p->addWidget(padded(strength, 4, 14, 0, 0), 0, 1, Qt::AlignLeft);
  auto* wm = bound_check(QStringLiteral("添加水印（全局）"), form.var_wm,
                         QStringLiteral("chk_wm_edit"), params);
  p->addWidget(wm, 0, 2, Qt::AlignLeft);
  QLabel* note = hint_label(params, QString(), 760);
  note->setText(
      QStringLiteral("说明：数值越低越保留原图，越高改动越大；URL 支持直接粘贴多个或选择 TXT。"));
  note->setContentsMargins(0, 4, 0, 0);
  p->addWidget(note, 1, 0, 1, 8);
  g->addWidget(params, 6, 0, 1, 6);
  // Row 7 is empty and takes the spare height, which keeps the rows above packed at the top.
  g->setRowStretch(7, 1);
}

void App::_build_tab_img(QWidget* tab) {
  QGridLayout* g = grid_of(tab);
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);

  g->addWidget(new QLabel(QStringLiteral("提示词 TXT（可选）："), tab), 0, 0, Qt::AlignLeft);
  g->addWidget(
      padded(entry(tab, form.var_prompt_txt, QStringLiteral("ent_prompt_txt_img")), 4, 6, 2, 2), 0,
      1, 1, 2);
  g->addWidget(button(QStringLiteral("选择 TXT"), ButtonStyle::Default, tab,
                      [this] { _choose_text_to(form.var_prompt_txt); }),
               0, 3);

  g->addWidget(new QLabel(QStringLiteral("提示词（每行一条）："), tab), 1, 0,
               Qt::AlignLeft | Qt::AlignTop);
  // The field wraps for display only and adds no line breaks, so a long prompt that runs over
  // several rows is still one line, which the one-per-line caption relies on.
  txt_img_prompt = prompt_area(tab, QStringLiteral("txt_img_prompt"), 6);
  bind(txt_img_prompt, form.txt_img_prompt);
  g->addWidget(padded(txt_img_prompt, 4, 0, 2, 2), 1, 1, 1, 3);

  g->addWidget(new QLabel(QStringLiteral("尺寸："), tab), 2, 0, Qt::AlignLeft);
  cb_img_size = bound_combo(
      {QStringLiteral("1024x1024"), QStringLiteral("768x1024"), QStringLiteral("1024x768"),
       QStringLiteral("1536x1024"), QStringLiteral("1024x1536")},
      12, form.var_img_size, QStringLiteral("cb_img_size"), tab);
  g->addWidget(padded(cb_img_size, 4, 6, 2, 2), 2, 1, Qt::AlignLeft);
  g->addWidget(new QLabel(QStringLiteral("guidance_scale："), tab), 2, 2, Qt::AlignRight);
  auto* gs = bound_number(1.0, 20.0, 0.1, 8, form.var_img_gs, QStringLiteral("spn_img_gs"), tab);
  g->addWidget(gs, 2, 3, Qt::AlignLeft);

  g->addWidget(new QLabel(QStringLiteral("负面提示（可选）："), tab), 3, 0, Qt::AlignLeft);
  g->addWidget(padded(entry(tab, form.var_img_neg, QStringLiteral("ent_img_neg")), 4, 0, 2, 2), 3,
               1, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("高级 JSON（高级可选）："), tab), 4, 0, Qt::AlignLeft);
  g->addWidget(
      padded(entry(tab, form.var_img_extra_json, QStringLiteral("ent_img_extra_json")), 4, 0, 2, 2),
      4, 1, 1, 3);
  // Same filler row as on the edit tab, one below the last used row, so it must move if a row is
  // added.
  g->setRowStretch(5, 1);
}

void App::_build_tab_video(QWidget* tab) {
  QGridLayout* g = grid_of(tab);
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);

  g->addWidget(new QLabel(QStringLiteral("生成方式："), tab), 0, 0, Qt::AlignLeft);
  // The entries are the same constants that _refresh_mode_ui and drop_sources compare with, so
  // captions and tests cannot drift apart.
  cb_video_input_mode =
      bound_combo({VIDEO_INPUT_TEXT, VIDEO_INPUT_IMAGE}, 12, form.var_video_input_mode,
                  QStringLiteral("cb_video_input_mode"), tab);
  // The refresh greys out the first-frame controls for text input and enables them otherwise.
  connect(cb_video_input_mode, &QComboBox::activated, this, [this] { _refresh_mode_ui(); });
  g->addWidget(padded(cb_video_input_mode, 4, 6, 2, 2), 0, 1, Qt::AlignLeft);
  g->addWidget(new QLabel(QStringLiteral("提示词 TXT（可选）："), tab), 0, 2, Qt::AlignRight);
  g->addWidget(
      padded(entry(tab, form.var_prompt_txt, QStringLiteral("ent_prompt_txt_video")), 4, 0, 2, 2),
      0, 3);

  // Label, field and button are kept as members because _refresh_mode_ui recolours or disables
  // them when the input mode changes.
  lbl_video_image = new QLabel(QStringLiteral("首帧图 URL / TXT："), tab);
  lbl_video_image->setObjectName(QStringLiteral("lbl_video_image"));
  g->addWidget(lbl_video_image, 1, 0, Qt::AlignLeft);
  ent_video_image = entry(tab, form.var_video_image_urls, QStringLiteral("ent_video_image"));
  new PathDropTarget(ent_video_image, [this](const QStringList& paths) {
    drop_sources(form.var_video_image_urls, paths);
  });
  g->addWidget(padded(ent_video_image, 4, 6, 2, 2), 1, 1, 1, 2);
  btn_video_image = button(QStringLiteral("选择 TXT"), ButtonStyle::Default, tab,
                           [this] { _choose_text_to(form.var_video_image_urls); });
  btn_video_image->setObjectName(QStringLiteral("btn_video_image"));
  g->addWidget(btn_video_image, 1, 3);

  g->addWidget(new QLabel(QStringLiteral("提示词（每行一条）："), tab), 2, 0,
               Qt::AlignLeft | Qt::AlignTop);
  txt_video_prompt = prompt_area(tab, QStringLiteral("txt_video_prompt"), 5);
  bind(txt_video_prompt, form.txt_video_prompt);
  g->addWidget(padded(txt_video_prompt, 4, 0, 2, 2), 2, 1, 1, 3);

  g->addWidget(new QLabel(QStringLiteral("比例："), tab), 3, 0, Qt::AlignLeft);
  cb_video_ratio =
      bound_combo({QStringLiteral("16:9"), QStringLiteral("9:16"), QStringLiteral("1:1"),
                   QStringLiteral("4:3"), QStringLiteral("3:4")},
                  8, form.var_video_ratio, QStringLiteral("cb_video_ratio"), tab);
  g->addWidget(padded(cb_video_ratio, 4, 6, 2, 2), 3, 1, Qt::AlignLeft);
  g->addWidget(new QLabel(QStringLiteral("分辨率："), tab), 3, 2, Qt::AlignRight);
  cb_video_res =
      bound_combo({QStringLiteral("480p"), QStringLiteral("720p"), QStringLiteral("1080p")}, 8,
                  form.var_video_res, QStringLiteral("cb_video_res"), tab);
  g->addWidget(padded(cb_video_res, 4, 0, 2, 2), 3, 3, Qt::AlignLeft);

  g->addWidget(new QLabel(QStringLiteral("时长（秒）："), tab), 4, 0, Qt::AlignLeft);
  cb_video_duration =
      bound_combo({QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                   QStringLiteral("6"), QStringLiteral("8"), QStringLiteral("10")},
                  8, form.var_video_duration, QStringLiteral("cb_video_duration"), tab);
  g->addWidget(padded(cb_video_duration, 4, 6, 2, 2), 4, 1, Qt::AlignLeft);
  g->addWidget(new QLabel(QStringLiteral("轮询/超时："), tab), 4, 2, Qt::AlignRight);
  // One cell holds two numbers in different units, the poll interval in seconds and the limit in
  // minutes, so code that compares them has to convert.
  auto* timing = new QWidget(tab);
  auto* t = new QHBoxLayout(timing);
  t->setContentsMargins(0, 0, 0, 0);
  t->setSpacing(0);
  auto* poll = bound_number(2, 30, 1, 5, form.var_video_poll_sec,
                            QStringLiteral("spn_video_poll_sec"), timing);
  t->addWidget(poll);
  t->addWidget(new QLabel(QStringLiteral("秒 / "), timing));
  auto* limit = bound_number(1, 120, 1, 5, form.var_video_timeout_min,
                             QStringLiteral("spn_video_timeout_min"), timing);
  t->addWidget(limit);
  t->addWidget(new QLabel(QStringLiteral("分"), timing));
  g->addWidget(timing, 4, 3, Qt::AlignLeft);

  g->addWidget(new QLabel(QStringLiteral("高级 JSON（高级可选）："), tab), 5, 0, Qt::AlignLeft);
  g->addWidget(padded(entry(tab, form.var_video_extra_json, QStringLiteral("ent_video_extra_json")),
                      4, 0, 2, 2),
               5, 1, 1, 3);
  auto* note = new QLabel(QStringLiteral("说明：默认用常规参数就够了；只有遇到字段报错或特殊需求时"
                                         "，再填写“高级 JSON”。Seedance 2.0 "
                                         "作为实验入口保留，失败时建议切回推荐质量。"),
                          tab);
  note->setStyleSheet(QStringLiteral("color: #666;"));
  g->addWidget(padded(note, 0, 0, 4, 0), 6, 0, 1, 4, Qt::AlignLeft);
  g->setRowStretch(7, 1);
}

void App::_apply_edit_neg_template(bool append) {
  const QString label = form.var_edit_neg_template.text().trimmed();
  // An empty or unknown label leaves the field alone, and so does a template that is blank after
  // trimming.
  const QString* tpl = label.isEmpty() ? nullptr : table_find(NEGATIVE_PROMPT_TEMPLATES, label);
  if (!tpl) return;
  const QString text = tpl->trimmed();
  if (text.isEmpty()) return;
  const QString current = form.var_edit_neg.text().trimmed();
  // Appending to an empty field falls through to plain filling, so no leading comma appears.
  if (append && !current.isEmpty()) {
    // An ASCII or full-width comma at the end is reused: "blur" with the template "noise" gives
    // "blur, noise", and "blur," gives the same.
    const bool ends_with_comma = current.endsWith(u',') || current.endsWith(u'，');
    form.var_edit_neg.set_text(
        current + (ends_with_comma ? QStringLiteral(" ") : QStringLiteral(", ")) + text);
    appendLog(QStringLiteral("已追加负面模板：") + label);
    return;
  }
  form.var_edit_neg.set_text(text);
  appendLog(QStringLiteral("已填入负面模板：") + label);
}

void App::drop_sources(FormValue& value, const QStringList& paths) {
  // One TXT is a list, as "选择 TXT" would pick it; anything else is the sources themselves.
  const bool txt =
      paths.size() == 1 && QFileInfo(paths.first()).isFile() &&
      QFileInfo(paths.first()).suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0;
  // One file named list.TXT is stored as its path; two TXT files, or a folder, go through
  // sources_text.
  value.set_text(txt ? paths.first() : sources_text(paths));
  // Compared by address, since what matters is which field received the drop and not its text.
  if (&value == &form.var_video_image_urls &&
      form.var_video_input_mode.text() != VIDEO_INPUT_IMAGE) {
    // First frames were dropped: this is image-to-video.
    form.var_video_input_mode.set_text(VIDEO_INPUT_IMAGE);
    // A change made from code raises no activated signal on the combo box, so the first-frame
    // controls have to be updated here.
    _refresh_mode_ui();
  }
}

void App::_choose_text_to(FormValue& value) {
  const QString path = deps_.dialogs->choose_text_file(this);
  // An empty path leaves the current value untouched.
  if (!path.isEmpty()) value.set_text(path);
}

}  // namespace lumitrel
