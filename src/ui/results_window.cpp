/*
 * Shows a folder's results as tiles or as a comparison grid, with a detail pane and buttons that
 * act on the selection. Reading runs in the background, one read at a time: refresh() starts it,
 * the answer comes back to the UI thread by a queued call, and received() feeds it to the model. A
 * generation number drops answers for a folder that was left, and a ticket does the same for
 * detail images. The tile view's selection is the one source for the pane and the buttons; the
 * grid copies its own selection into it. Its rows are the filter's, so they go through
 * mapToSource() before the model is asked.
 */
#include "ui/results_window.h"
#include "catalogue/tx.h"

#include "engine/records/error_advice.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <set>

#include "catalogue/catalogue.h"
#include "client/ark_error.h"
#include "client/log_text.h"
#include "engine/records/results_page.h"
#include "engine/records/zip_writer.h"
#include "ui/flow_layout.h"
#include "ui/preview.h"
#include "ui/thumbnail_loader.h"
#include "ui/tile_delegate.h"
#include "ui/ui_kit.h"
#include "ui/widgets.h"

namespace lumitrel {

namespace {

// The largest image the detail pane asks for at 100 %.
const QSize kActualBox(8192, 8192);

// A video's parts are listed only where they are set: resolution 720p, ratio 16:9, duration 5 and
// audio on give "720p，16:9，5 秒，有声". Other modes have their size as one text.
QString sizeText(const ResultEntry& e) {
  if (e.mode == MODE_VIDEO) {
    QStringList parts;
    if (!e.inputs.resolution.isEmpty()) parts << e.inputs.resolution;
    if (!e.inputs.ratio.isEmpty()) parts << e.inputs.ratio;
    if (!e.inputs.duration.isEmpty()) parts << e.inputs.duration + tx(" 秒");
    if (e.inputs.audio) parts << tx("有声");
    if (e.inputs.flex_expires_after > 0) parts << tx("离线生成");
    return parts.join(tx("，"));
  }
  return e.inputs.size;
}

// "2026-12-16 10:00:00 – 10:00:05" in local time; a text that is no time as it is.
QString timeSpan(const QString& start, const QString& end) {
  const QDateTime a = QDateTime::fromString(start, Qt::ISODate).toLocalTime();
  const QDateTime b = QDateTime::fromString(end, Qt::ISODate).toLocalTime();
  const QString from = a.isValid() ? a.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : start;
  if (end.isEmpty()) return from;
  // The date is repeated only when the day changes: 23:59:58 on the 16th to 00:00:03 on the 17th
  // shows both dates in full. Days are compared in local time, after the conversion above.
  const QString to = !b.isValid() ? end
                     : a.isValid() && a.date() == b.date()
                         ? b.toString(QStringLiteral("HH:mm:ss"))
                         : b.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return from + QStringLiteral(" – ") + to;
}

}  // namespace

// ---- the window ----

ResultsWindow::ResultsWindow(Deps deps, QWidget* parent)
    : QWidget(parent, Qt::Window),
      deps_(std::move(deps)),
      model_(new ResultsModel(this)),
      filter_(new ResultsFilter(this)),
      thumbs_(new ThumbnailLoader(2, qint64{48} << 20, this)) {
  setObjectName(QStringLiteral("win_results"));
  setWindowTitle(tx("结果"));
  filter_->setSourceModel(model_);
  // The proxy does not sort itself again as rows arrive; the code asks for it where the order
  // matters, as received() does for the story view.
  filter_->setDynamicSortFilter(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(buildFilters());
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName(QStringLiteral("split_results"));
  view_ = new QListView(split);
  view_->setObjectName(QStringLiteral("lst_results"));
  // The model is set before the selection signals are connected below, because setting a model
  // gives the view a new selection model.
  view_->setModel(filter_);
  tiles_ = new TileDelegate(thumbs_, view_);
  view_->setItemDelegate(tiles_);
  view_->setViewMode(QListView::ListMode);
  view_->setFlow(QListView::LeftToRight);
  view_->setWrapping(true);
  view_->setResizeMode(QListView::Adjust);
  view_->setUniformItemSizes(true);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  view_->setMinimumWidth(kTileW * 2 + 24);
  split->addWidget(view_);
  grid_ = new QTableWidget(split);
  grid_->setObjectName(QStringLiteral("tbl_grid"));
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid_->setIconSize(QSize(96, 96));
  grid_->setWordWrap(true);
  // applyFilters() swaps the grid and the tiles, so one of the two shows at a time.
  grid_->hide();
  split->addWidget(grid_);
  // Keys on the tiles and the grid: Delete asks, then moves to the trash as
  // the button does; F (or S) stars or unstars. Typing in the search box is
  // never taken for them.
  for (QWidget* on : {static_cast<QWidget*>(view_), static_cast<QWidget*>(grid_)}) {
    auto* remove = new QShortcut(QKeySequence(Qt::Key_Delete), on);
    remove->setContext(Qt::WidgetWithChildrenShortcut);
    // trash_ does not exist yet: buildDetail() makes it further down, and the lambda reads it when
    // the key is pressed. A shortcut goes past the button, so it has to ask itself whether the
    // action is allowed; the star keys do likewise.
    connect(remove, &QShortcut::activated, this, [this] {
      if (trash_->isEnabled()) trashSelected();
    });
    for (const Qt::Key key : {Qt::Key_F, Qt::Key_S}) {
      auto* star = new QShortcut(QKeySequence(key), on);
      star->setContext(Qt::WidgetWithChildrenShortcut);
      connect(star, &QShortcut::activated, this, [this] {
        if (favourite_->isEnabled()) toggleFavourite();
      });
    }
  }
  // Needs to come before the connection below, which joins the pane to the toggle that
  // buildFilters() made earlier.
  detail_ = buildDetail();
  split->addWidget(detail_);
  connect(detailToggle_, &QPushButton::toggled, detail_, &QWidget::setVisible);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  empty_ = new QLabel(tx("此输出目录还没有结果。\n在主窗口选择模式、填写提示词或图片，"
                         "点“开始生成”：每个结果会出现在这里，可查看、重试与再生成。"),
                      this);
  empty_->setObjectName(QStringLiteral("lbl_results_empty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  empty_->setProperty("uiStyle", QStringLiteral("Hint"));
  empty_->hide();
  layout->addWidget(empty_);
  layout->addWidget(split, 1);

  // Thumbnails arrive in bursts: one repaint for each burst.
  repaintSoon_ = new QTimer(this);
  repaintSoon_->setSingleShot(true);
  repaintSoon_->setInterval(30);
  connect(repaintSoon_, &QTimer::timeout, view_->viewport(),
          [this] { view_->viewport()->update(); });
  connect(thumbs_, &ThumbnailLoader::ready, repaintSoon_, [this] {
    // A running timer is left alone. Restarting it with each thumbnail would put the repaint off
    // for as long as they keep coming; this way one follows at most about 30 ms after the first.
    if (!repaintSoon_->isActive()) repaintSoon_->start();
    showSource();
    if (grid_->isVisible()) gridIcons();
  });
  // A cell picked in the comparison is the result picked: the detail and
  // the buttons (a row or column made again) follow it.
  connect(grid_, &QTableWidget::itemSelectionChanged, this, [this] {
    // fillGrid() clears and fills the table with this flag set, so that its own changes are not
    // taken for a choice by the user.
    if (gridSelecting_) return;
    QItemSelection picked;
    for (QTableWidgetItem* item : grid_->selectedItems()) {
      // A cell carries the filter rows of all its takes, so picking one cell may select several
      // results.
      for (const QVariant& row : item->data(Qt::UserRole).toList()) {
        const QModelIndex index = filter_->index(row.toInt(), 0);
        picked.select(index, index);
      }
    }
    // The tile view is hidden during a comparison, but its selection still counts:
    // currentSourceRow() and selectedEntries() read nothing else.
    view_->selectionModel()->select(picked, QItemSelectionModel::ClearAndSelect);
    if (!picked.isEmpty())
      view_->selectionModel()->setCurrentIndex(picked.indexes().front(),
                                               QItemSelectionModel::NoUpdate);
    showSelected();
  });
  connect(thumbs_, &ThumbnailLoader::detailReady, this,
          [this](quint64 ticket, const QImage& image) {
            // Each request raises the ticket, so an image decoded for an earlier choice, size or
            // zoom is dropped when it arrives late.
            if (ticket != detailTicket_) return;
            if (image.isNull()) {
              image_->showText(tx("无法显示此文件"));
              return;
            }
            const QPixmap pixmap = QPixmap::fromImage(image);
            if (fullSize_) {
              actualLabel_->setPixmap(pixmap);
              // The scroll area does not resize its widget, so the label has to take the image's
              // size itself for the scroll bars to fit.
              actualLabel_->resize(pixmap.size());
            } else {
              image_->showPixmap(pixmap);
            }
          });
  // Gathers journal changes: journalChanged() starts it only when it is idle, so a busy run leads
  // to a read about every 250 ms, not one for each line.
  readSoon_ = new QTimer(this);
  readSoon_->setSingleShot(true);
  readSoon_->setInterval(250);
  connect(readSoon_, &QTimer::timeout, this, [this] { refresh(); });

  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { showSelected(); });
  // The current tile can move while the selection stays as it is, as in contextMenu(), and the
  // pane has to follow that too.
  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { showSelected(); });
  connect(view_, &QListView::doubleClicked, this, [this] { openFile(); });
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { contextMenu(at); });
  connect(filter_, &QAbstractItemModel::rowsInserted, this, [this] { updateCount(); });
  connect(filter_, &QAbstractItemModel::modelReset, this, [this] { updateCount(); });
  connect(filter_, &QAbstractItemModel::rowsRemoved, this, [this] { updateCount(); });

  // Keys, as the context menu names them. Return and copy belong to the
  // grid: in the search box and the detail's texts they keep their meaning.
  auto key = [this](QWidget* on, const QKeySequence& seq, std::function<void()> act) {
    auto* a = new QAction(on);
    a->setShortcut(seq);
    a->setShortcutContext(on == this ? Qt::WindowShortcut : Qt::WidgetShortcut);
    connect(a, &QAction::triggered, this, std::move(act));
    on->addAction(a);
  };
  key(view_, QKeySequence(Qt::Key_Return), [this] { openFile(); });
  key(view_, QKeySequence(Qt::Key_Enter), [this] { openFile(); });
  key(view_, QKeySequence(Qt::CTRL | Qt::Key_C), [this] { copyPrompt(); });
  key(this, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { copySeed(); });
  key(this, QKeySequence(Qt::CTRL | Qt::Key_R), [this] { startSelected(true); });
  key(this, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), [this] { startSelected(false); });
  // Esc closes the gallery, as it does a dialog (the main window's Esc stops a run).
  key(this, QKeySequence(Qt::Key_Escape), [this] { close(); });

  resize(1100, 720);
  showSelected();
  // The window is not visible yet, so this sets up the reader and the folder without reading.
  // showEvent() starts the first read.
  folderChanged();
}

ResultsWindow::~ResultsWindow() {
  // Raised first, so that a long read can stop early. The background jobs use members of this
  // window, so they are shut down here, before the members go.
  cancel_ = true;
  work_.shutdown();
  thumbs_->shutdown();
}

QWidget* ResultsWindow::buildFilters() {
  auto* bar = new QWidget(this);
  auto* row = new FlowLayout(bar, kUiGapWide, 4);
  row->setContentsMargins(0, 0, 0, 4);
  // The positions in these lists are used as numbers elsewhere. applyFilters() maps 1 to 4 to
  // succeeded, failed, stopped and favourite, and toggleFavourite() asks for 4; a new choice in
  // the middle would shift them.
  state_ = choiceCombo({tx("全部"), tx("成功"), tx("失败"), tx("已停止"), tx("收藏")},
                       QStringLiteral("cmb_results_state"), bar);
  // Here 1 is the newest run, 2 the stories and 3 the comparison, as applyFilters(), received()
  // and awaitPick() take them.
  scope_ = choiceCombo({tx("全部运行"), tx("本次运行"), tx("故事"), tx("对比")},
                       QStringLiteral("cmb_results_scope"), bar);
  // The position is cast straight to ResultsFilter::Order, so the texts have to stand in the order
  // of that enum.
  order_ = choiceCombo({tx("最新在前"), tx("最早在前"), tx("按提示词"), tx("按模型")},
                       QStringLiteral("cmb_results_sort"), bar);
  search_ = new QLineEdit(bar);
  search_->setObjectName(QStringLiteral("ent_results_search"));
  search_->setPlaceholderText(tx("搜索提示词"));
  search_->setClearButtonEnabled(true);
  count_ = new QLabel(bar);
  count_->setObjectName(QStringLiteral("lbl_results_count"));
  // A label and its list stay together; the groups wrap onto a second line
  // when the gallery is narrow.
  auto pair = [bar](const QString& label, QWidget* w) {
    auto* box = new QWidget(bar);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    line->addWidget(new QLabel(label, box));
    w->setParent(box);
    line->addWidget(w);
    return box;
  };
  row->addWidget(pair(tx("状态："), state_));
  row->addWidget(pair(tx("范围："), scope_));
  row->addWidget(pair(tx("排序："), order_));
  tileSize_ = choiceCombo({tx("小"), tx("中"), tx("大")}, QStringLiteral("cmb_results_tile"), bar);
  // Set before the signal is connected below: the handler uses tiles_ and view_, which the
  // constructor makes only after this method returns.
  tileSize_->setCurrentIndex(1);
  row->addWidget(pair(tx("大小："), tileSize_));
  search_->setMinimumWidth(QFontMetrics(search_->font()).averageCharWidth() * 22);
  row->addWidget(search_);
  row->addWidget(count_);
  QPushButton* exportButton =
      button(tx("导出任务表"), ButtonStyle::Small, bar, [this] { exportTable(); });
  exportButton->setObjectName(QStringLiteral("btn_results_export"));
  exportButton->setToolTip(
      tx("把所选结果所在的那次运行（未选时为最近一次）写成任务表，可在表格软件中修改后再运行"));
  row->addWidget(exportButton);
  // The detail pane folds away, leaving the tiles the width.
  detailToggle_ = button(tx("详情面板"), ButtonStyle::Small, bar, [] {});
  detailToggle_->setObjectName(QStringLiteral("btn_results_detail"));
  detailToggle_->setCheckable(true);
  detailToggle_->setChecked(true);
  detailToggle_->setToolTip(tx("显示或收起右侧的详情面板"));
  row->addWidget(detailToggle_);
  connect(state_, &QComboBox::currentIndexChanged, this, [this] { applyFilters(); });
  connect(scope_, &QComboBox::currentIndexChanged, this, [this] { applyFilters(); });
  // The order goes to the filter directly and not through applyFilters(), since it changes no
  // choice of rows.
  connect(order_, &QComboBox::currentIndexChanged, this, [this] {
    filter_->setOrder(static_cast<ResultsFilter::Order>(order_->currentIndex()));
    showSelected();
  });
  connect(search_, &QLineEdit::textChanged, this, [this] { applyFilters(); });
  connect(tileSize_, &QComboBox::currentIndexChanged, this, [this](int index) {
    tiles_->setScale(index == 0 ? 0.75 : index == 2 ? 1.5 : 1.0);
    // The list lays its tiles out again at the new size.
    view_->setUniformItemSizes(false);
    view_->setUniformItemSizes(true);
    view_->doItemsLayout();
  });
  return bar;
}

QWidget* ResultsWindow::buildDetail() {
  auto* pane = new QWidget(this);
  pane->setObjectName(QStringLiteral("pane_result_detail"));
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(8, 0, 0, 0);
  auto* images = new QHBoxLayout();
  source_ = new PreviewCanvas(pane);
  source_->setObjectName(QStringLiteral("cnv_result_source"));
  source_->setMinimumSize(120, 160);
  image_ = new PreviewCanvas(pane);
  image_->setObjectName(QStringLiteral("cnv_result_image"));
  image_->setMinimumSize(200, 200);
  actual_ = new QScrollArea(pane);
  actual_->setObjectName(QStringLiteral("scr_result_actual"));
  actualLabel_ = new QLabel(actual_);
  actual_->setWidget(actualLabel_);
  actual_->setMinimumSize(200, 200);
  actual_->hide();
  images->addWidget(source_, 1);
  images->addWidget(image_, 2);
  images->addWidget(actual_, 2);
  column->addLayout(images, 3);
  // A new size needs a new decode to fit it. At 100 % the box is fixed, so resizing changes
  // nothing.
  connect(image_, &PreviewCanvas::resized, this, [this] {
    if (!fullSize_) showDetailImage();
  });

  zoom_ = button(QStringLiteral("100%"), ButtonStyle::Small, pane, [this] {
    fullSize_ = !fullSize_;
    zoom_->setText(fullSize_ ? tx("适合窗口") : QStringLiteral("100%"));
    // The canvas and the scroll area take turns in the same place. The request that follows uses
    // the other box and a new ticket, so an image still on its way for the old zoom is not put
    // into the wrong one.
    image_->setVisible(!fullSize_);
    actual_->setVisible(fullSize_);
    showDetailImage();
  });
  zoom_->setObjectName(QStringLiteral("btn_result_zoom"));

  auto* form = new QFormLayout();
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
  // The first of each pair is the key in fields_, which showSelected() looks up by the same text.
  // A key used there but not listed here would give a null label. The titles are only marked for
  // translation here and go through tx() when the row is added.
  const std::pair<const char*, const char*> names[] = {{"state", QT_TRID_NOOP("状态：")},
                                                       {"prompt", QT_TRID_NOOP("提示词：")},
                                                       {"negative", QT_TRID_NOOP("负面提示词：")},
                                                       {"seed", QT_TRID_NOOP("种子：")},
                                                       {"model", QT_TRID_NOOP("模型：")},
                                                       {"size", QT_TRID_NOOP("尺寸：")},
                                                       {"source", QT_TRID_NOOP("源图：")},
                                                       {"time", QT_TRID_NOOP("时间：")},
                                                       {"file", QT_TRID_NOOP("文件：")},
                                                       {"error", QT_TRID_NOOP("错误：")},
                                                       {"run", QT_TRID_NOOP("运行：")},
                                                       {"story", QT_TRID_NOOP("故事：")}};
  for (const auto& [name, title] : names) {
    auto* value = new QLabel(pane);
    value->setObjectName(QStringLiteral("lbl_result_") + QString::fromLatin1(name));
    value->setWordWrap(true);
    // Prompts, paths and error texts are shown as they are; anything in them that looks like
    // markup is not interpreted.
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The width of the text is ignored, so a long path or prompt cannot push the pane wider.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fields_[QString::fromLatin1(name)] = value;
    form->addRow(tx(title), value);
  }
  fields_[QStringLiteral("error")]->setStyleSheet(QStringLiteral("color:#c62828"));
  // The service's answer behind the reason, for whoever needs its words.
  errorDetail_ = new QPushButton(tx("详情"), pane);
  errorDetail_->setObjectName(QStringLiteral("btn_result_error_detail"));
  errorDetail_->setProperty("uiStyle", QStringLiteral("Small"));
  errorDetail_->setCheckable(true);
  errorDetail_->setVisible(false);
  errorRaw_ = new QLabel(pane);
  errorRaw_->setObjectName(QStringLiteral("lbl_result_error_raw"));
  errorRaw_->setWordWrap(true);
  errorRaw_->setTextFormat(Qt::PlainText);
  errorRaw_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  errorRaw_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  errorRaw_->setVisible(false);
  // The button shows and hides the raw text by itself; showSelected() decides whether there is any
  // and whether the button appears.
  connect(errorDetail_, &QPushButton::toggled, errorRaw_, &QWidget::setVisible);
  form->addRow(QString(), errorDetail_);
  form->addRow(QString(), errorRaw_);
  auto* fieldsBox = new QWidget(pane);
  fieldsBox->setLayout(form);
  auto* scroll = new QScrollArea(pane);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(fieldsBox);
  column->addWidget(scroll, 2);

  auto* buttons = new QGridLayout();
  auto make = [&](const QString& text, const char* name, std::function<void()> act) {
    QPushButton* b = button(text, ButtonStyle::Small, pane, std::move(act));
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  open_ = make(tx("打开文件"), "btn_result_open", [this] { openFile(); });
  show_ = make(tx("打开所在文件夹"), "btn_result_show", [this] { showInFolder(); });
  copyPrompt_ = make(tx("复制提示词"), "btn_result_copy_prompt", [this] { copyPrompt(); });
  copySeed_ = make(tx("复制种子"), "btn_result_copy_seed", [this] { copySeed(); });
  rerun_ = make(tx("用相同设置再生成"), "btn_result_rerun", [this] { startSelected(true); });
  retry_ = make(tx("重试所选"), "btn_result_retry", [this] { startSelected(false); });
  pick_ = make(tx("选用此条"), "btn_result_pick", [this] { pickSelected(); });
  favourite_ = make(tx("★ 收藏"), "btn_result_favourite", [this] { toggleFavourite(); });
  favourite_->setToolTip(tx("收藏或取消收藏所选结果（记在运行记录中，下次打开仍在）"));
  pick_->setToolTip(tx("故事从这一条继续：下一镜以它的尾帧开头，合成时用它"));
  buttons->addWidget(zoom_, 0, 0);
  buttons->addWidget(open_, 0, 1);
  buttons->addWidget(show_, 0, 2);
  buttons->addWidget(copyPrompt_, 1, 0);
  buttons->addWidget(copySeed_, 1, 1);
  buttons->addWidget(rerun_, 1, 2);
  buttons->addWidget(favourite_, 2, 0);
  buttons->addWidget(pick_, 2, 1);
  buttons->addWidget(retry_, 2, 2);
  exportZip_ = make(tx("导出所选…"), "btn_result_export_zip", [this] { exportZip(); });
  exportZip_->setToolTip(
      tx("把所选结果的文件和它们的 CSV（与 lumitrel-results.csv 同列）打包成 zip"));
  trash_ = make(tx("移到回收站"), "btn_result_trash", [this] { trashSelected(); });
  trash_->setToolTip(tx("把所选结果的文件移到桌面的回收站（可从回收站恢复）"));
  buttons->addWidget(exportZip_, 3, 0);
  buttons->addWidget(trash_, 3, 1);
  column->addLayout(buttons);
  return pane;
}

void ResultsWindow::folderChanged() {
  const QString folder = QDir(deps_.folder()).absolutePath();
  // The same folder with a reader keeps everything, so this may be called at any time. The first
  // call goes on even so, as there is no reader yet.
  if (reader_ && folder == model_->folder()) return;
  // Answers carry the number they started with. A read begun under 3 that ends when this is 4 is
  // thrown away, so old results do not land in the new folder's model.
  ++generation_;
  cancel_ = true;  // a long first read of the old folder stops
  // A read still running holds its own share of the old reader, so replacing it here takes nothing
  // away from that thread.
  reader_ = std::make_shared<ResultsHistoryReader>(folder);
  lastRun_.clear();
  thumbs_->clear();
  model_->setFolder(folder);
  filter_->setRun({});
  // A hidden window waits: showEvent() reads when it is opened.
  if (isVisible()) {
    // A read of the old folder still going: this one follows it.
    if (reading_) readAgain_ = true;
    refresh();
  }
}

void ResultsWindow::journalChanged() {
  // Changes while hidden need no note, because showing the window reads again.
  if (isVisible() && !readSoon_->isActive()) readSoon_->start();
}

void ResultsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The folder is checked first so that the read is for the present one. If that already began a
  // read, the call after it just asks for one more.
  folderChanged();
  refresh();
}

void ResultsWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  readSoon_->stop();
  Q_EMIT closedAt(QRect(pos(), size()));
}

void ResultsWindow::refresh() {
  if (!reader_) return;
  // A request during a read is remembered and not run beside it. However many come in, one more
  // read follows when the present one is done.
  if (reading_) {
    readAgain_ = true;
    return;
  }
  reading_ = true;
  readAgain_ = false;
  // Lowered only here, where no read is running. Lowering it earlier would let a cancelled read of
  // an old folder go on.
  cancel_ = false;
  if (model_->attempts() == 0) count_->setText(tx("读取中…"));
  // One read at a time: while it runs, only its thread touches the reader.
  work_.run([this, reader = reader_, generation = generation_] {
    ResultsHistoryReader::Step step = reader->read_more(&cancel_);
    QString last = reader->last_run();
    // The answer is handed over to the UI thread; the model, the labels and the reading flags are
    // touched there and not in the background job.
    QMetaObject::invokeMethod(
        this,
        [this, step = std::move(step), last = std::move(last), generation]() mutable {
          // Cleared before the answer is used, because updateCount() and the refresh() at the end
          // both look at it.
          reading_ = false;
          // The newest results of a long history show first; the rest follows.
          if (step.partial && generation == generation_) readAgain_ = true;
          // An answer for an old folder is dropped, but the line after still starts the read that
          // was asked for in between.
          if (generation == generation_) {
            lastRun_ = std::move(last);
            received(std::move(step));
          }
          if (readAgain_) refresh();
        },
        Qt::QueuedConnection);
  });
}

void ResultsWindow::received(ResultsHistoryReader::Step step) {
  // On an error the model stays as it was, and the reason takes the place of the count.
  if (!step.error.isEmpty()) {
    count_->setText(log_safe(step.error, QString()));
    return;
  }
  partial_ = step.partial;
  // The entries go in first, because the marks, removals and updates that follow refer to them by
  // key. On a restart add() also empties the stars, which would lose marks set before it.
  model_->add(std::move(step.entries), step.restarted);
  for (const FavouriteMark& f : step.favourites) model_->setFavourite(f.run, f.job, f.rep, f.on);
  model_->remove(step.removed);
  model_->update(step.updated);
  // "本次运行" follows the newest run as runs start.
  if (scope_->currentIndex() == 1) filter_->setRun(lastRun_);
  if (filter_->stories()) filter_->setStories(true);  // new takes in their places
  if (scope_->currentIndex() == 3) applyFilters();    // the newest comparison, as it grows
  selectAwaited();
  updateCount();
  // With nothing current the pane shows a hint, and its wording depends on whether there are
  // results at all, so it is set again once some have come.
  if (!view_->currentIndex().isValid() && filter_->rowCount() > 0) showSelected();
}

void ResultsWindow::applyFilters() {
  const int s = state_->currentIndex();
  filter_->setState(s == 1   ? ResultsFilter::State::Succeeded
                    : s == 2 ? ResultsFilter::State::Failed
                    : s == 3 ? ResultsFilter::State::Stopped
                    : s == 4 ? ResultsFilter::State::Favourite
                             : ResultsFilter::State::All);
  // Empty means all runs. lastRun_ is what the latest read reported, and received() sets it again
  // when a new run starts.
  filter_->setRun(scope_->currentIndex() == 1 ? lastRun_ : QString());
  filter_->setSearch(search_->text());
  // Switched only on a real change, as setStories() filters and sorts everything again; the same
  // holds for the comparison below.
  if (filter_->stories() != (scope_->currentIndex() == 2))
    filter_->setStories(scope_->currentIndex() == 2);
  const QString gridRun = scope_->currentIndex() == 3 ? newestGridRun() : QString();
  if (filter_->grid() != gridRun) filter_->setGrid(gridRun);
  view_->setVisible(scope_->currentIndex() != 3);
  grid_->setVisible(scope_->currentIndex() == 3);
  if (grid_->isVisible()) fillGrid();
  updateCount();
  showSelected();
}

QString ResultsWindow::newestGridRun() const {
  for (int r = 0; r < model_->rowCount(); ++r) {
    const ResultEntry* e = model_->entryAt(r);  // newest first
    if (e && e->inputs.grid.cell > 0) return e->run;
  }
  return {};
}

void ResultsWindow::fillGrid() {
  // Rows: the first axis (with any beyond the second); columns: the second.
  QStringList rows, columns;
  std::map<std::pair<QString, QString>, QVariantList> at;  // row, column -> the filter's rows
  std::map<std::pair<QString, QString>, const ResultEntry*> shown;
  for (int r = 0; r < filter_->rowCount(); ++r) {
    const ResultEntry* e = model_->entryAt(filter_->mapToSource(filter_->index(r, 0)).row());
    if (!e) continue;
    const QStringList& labels = e->inputs.grid.labels;
    // With the labels A, x and n the row is "A · n" and the column "x". value() gives an empty
    // text for a label that is not there, so a comparison along one axis gets a single column
    // without a name.
    QStringList rowParts{labels.value(0)};
    for (qsizetype i = 2; i < labels.size(); ++i) rowParts << labels[i];
    const QString row = rowParts.join(QStringLiteral(" · "));
    const QString column = labels.value(1);
    if (!rows.contains(row)) rows << row;
    if (!columns.contains(column)) columns << column;
    at[{row, column}] << r;
    // The first result of a cell stands for it, giving its state and tooltip; further takes are
    // only added to the row list. gridIcons() uses the first row of that list, so picture and text
    // belong to the same result. These pointers lead into the model, which must not change until
    // the table is filled.
    shown.try_emplace({row, column}, e);
  }
  gridSelecting_ = true;
  grid_->clear();
  grid_->setRowCount(static_cast<int>(rows.size()));
  grid_->setColumnCount(static_cast<int>(columns.size()));
  grid_->setVerticalHeaderLabels(rows);
  grid_->setHorizontalHeaderLabels(columns);
  for (int r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < columns.size(); ++c) {
      const auto key = std::make_pair(rows[r], columns[c]);
      const auto e = shown.find(key);
      if (e == shown.end()) continue;
      // A failed cell names its state in words; a successful one is left to its picture.
      auto* item = new QTableWidgetItem(isFailure(*e->second) ? attempt_state_name(e->second->state)
                                                              : QString());
      // These are rows of the filter and go stale when it changes, which is why applyFilters()
      // fills the grid again.
      item->setData(Qt::UserRole, at[key]);
      item->setToolTip(e->second->inputs.prompt +
                       (e->second->error.isEmpty() ? QString() : u'\n' + e->second->error));
      item->setData(Qt::AccessibleTextRole, e->second->inputs.grid.labels.join(tx("，")));
      grid_->setItem(r, c, item);
    }
  }
  // Icons that are there already go in before the columns and rows are measured, so that they are
  // counted in the size.
  gridIcons();
  grid_->resizeColumnsToContents();
  grid_->resizeRowsToContents();
  gridSelecting_ = false;
}

void ResultsWindow::gridIcons() {
  // Thumbnails arrive one by one: each cell takes its own when it is there.
  const QSize box(96, 96);
  for (int r = 0; r < grid_->rowCount(); ++r) {
    for (int c = 0; c < grid_->columnCount(); ++c) {
      QTableWidgetItem* item = grid_->item(r, c);
      // Cells that have their picture are passed over, so calling this for each arriving thumbnail
      // fills just the gaps.
      if (!item || !item->icon().isNull()) continue;
      const QVariantList rows = item->data(Qt::UserRole).toList();
      if (rows.isEmpty()) continue;
      const QString path =
          model_->pathAt(filter_->mapToSource(filter_->index(rows.front().toInt(), 0)).row());
      if (path.isEmpty()) continue;
      const QPixmap thumb = thumbs_->get(path, box);
      if (!thumb.isNull()) item->setIcon(QIcon(thumb));
    }
  }
}

void ResultsWindow::awaitPick(const QString& story, int shot) {
  // Two notes with different lives: awaited_ keeps the pick button usable until a take is picked,
  // while toSelect_ is used up by the first match.
  awaited_.insert({story, shot});
  toSelect_ = std::make_pair(story, shot);
  scope_->setCurrentIndex(2);
  state_->setCurrentIndex(0);
  // Called outright because the lists send no signal when they already stand at these positions.
  applyFilters();
  journalChanged();
  // The take may be in the gallery already. If not, received() tries again after each read.
  selectAwaited();
}

void ResultsWindow::selectAwaited() {
  if (!toSelect_) return;
  for (int r = 0; r < filter_->rowCount(); ++r) {
    const QModelIndex index = filter_->index(r, 0);
    const ResultEntry* e = model_->entryAt(filter_->mapToSource(index).row());
    if (e && e->inputs.story.story == toSelect_->first &&
        e->inputs.story.shot == toSelect_->second && !isFailure(*e)) {
      // Dropped at the first match, so that later reads do not pull the selection back from where
      // the user has moved it. In story order that match is the first successful take of the shot.
      toSelect_.reset();
      view_->setCurrentIndex(index);
      view_->scrollTo(index);
      showSelected();
      return;
    }
  }
}

void ResultsWindow::pickSelected() {
  const ResultEntry* e = model_->entryAt(currentSourceRow());
  // The callback is optional; without one, picking does nothing.
  if (!e || !deps_.pick) return;
  // If the pick is refused, the shot stays awaited and the button stays usable. Once it is taken,
  // showSelected() finds it no longer awaited and turns the button off.
  if (deps_.pick(*e)) {
    awaited_.erase({e->inputs.story.story, e->inputs.story.shot});
    showSelected();
  }
}

void ResultsWindow::updateCount() {
  // A folder with no results says what to do, in place of a detail pane
  // whose buttons would do nothing.
  const bool nothing = !reading_ && model_->rowCount() == 0;
  empty_->setVisible(nothing);
  detail_->setVisible(!nothing);
  // Leaves the "读取中…" that refresh() wrote.
  if (reading_ && model_->attempts() == 0) return;
  if (partial_) {
    count_->setText(tx("显示最新的 %1 项，较早的结果读取中…").arg(filter_->rowCount()));
    return;
  }
  // Both numbers count tiles, not attempts: one answer with four images counts as 4.
  count_->setText(tx("显示 %1 项，共 %2 项").arg(filter_->rowCount()).arg(model_->rowCount()));
}

int ResultsWindow::currentSourceRow() const {
  QModelIndex current = view_->currentIndex();
  // The current tile can be one that was just deselected, so it counts only while selected;
  // otherwise the first selected tile stands in. With none the answer is -1, for which the model
  // returns null or an empty path.
  if (!current.isValid() || !view_->selectionModel()->isSelected(current)) {
    const QModelIndexList picked = view_->selectionModel()->selectedIndexes();
    if (picked.isEmpty()) return -1;
    current = picked.front();
  }
  return filter_->mapToSource(current).row();
}

// Gives copies, so callers may change the model while they go through the list, as trashSelected()
// does. The lowest row comes first, which in the usual newest-first view means the oldest result
// first.
std::vector<ResultEntry> ResultsWindow::selectedEntries() const {
  std::vector<ResultEntry> out;
  std::set<const ResultEntry*> seen;  // a group's tiles are one attempt
  QModelIndexList picked = view_->selectionModel()->selectedIndexes();
  std::sort(picked.begin(), picked.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
  for (const QModelIndex& index : picked) {
    const ResultEntry* e = model_->entryAt(filter_->mapToSource(index).row());
    // All tiles of an attempt share one entry, so comparing addresses is enough to take it once.
    if (e && seen.insert(e).second) out.push_back(*e);
  }
  return out;
}

void ResultsWindow::showSelected() {
  const int row = currentSourceRow();
  const ResultEntry* e = model_->entryAt(row);
  const bool any = e != nullptr;
  for (QPushButton* b : {open_, show_, copyPrompt_, copySeed_, rerun_}) b->setEnabled(any);
  bool failures = false;
  for (const QModelIndex& index : view_->selectionModel()->selectedIndexes()) {
    if (index.data(ResultsModel::FailedRole).toBool()) failures = true;
  }
  // One failed tile in the selection is enough, and stopped attempts count as failed here.
  retry_->setEnabled(failures);
  const QString path = model_->pathAt(row);
  open_->setEnabled(!path.isEmpty());
  show_->setEnabled(!path.isEmpty());
  copySeed_->setEnabled(any && e->inputs.seed.has_value());
  auto set = [this](const char* name, const QString& text) {
    fields_[QString::fromLatin1(name)]->setText(text);
  };
  // Off until the code below has shown that the result is awaited, so the early return for an
  // empty selection leaves it off.
  pick_->setEnabled(false);
  favourite_->setEnabled(any);
  exportZip_->setEnabled(any);
  trash_->setEnabled(any);
  const std::vector<ResultEntry> picked = selectedEntries();
  // The empty case is tested apart because all_of() is true for an empty list. toggleFavourite()
  // decides by the same rule, so the button's text says what a click will do.
  const bool allStarred =
      !picked.empty() && std::all_of(picked.begin(), picked.end(), [this](const ResultEntry& p) {
        return model_->isFavourite(p);
      });
  favourite_->setText(allStarred ? tx("☆ 取消收藏") : tx("★ 收藏"));
  if (!e) {
    for (auto& [name, label] : fields_) label->clear();
    image_->showText(model_->rowCount() == 0 ? tx("此输出目录还没有结果")
                                             : tx("选择一个结果查看详情"));
    source_->hide();
    // Forgotten, so that picking the same file again counts as a change and loads its image anew.
    detailPath_.clear();
    return;
  }
  set("state", attempt_state_name(e->state));
  set("prompt", e->inputs.prompt);
  set("negative", e->inputs.negative_prompt);
  set("seed", e->inputs.seed ? QString::number(*e->inputs.seed) : QString());
  set("model", e->model);
  set("size", sizeText(*e));
  // An embedded image is a very long text, so a short note stands in for it.
  const bool dataUrl = e->inputs.source.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive);
  set("source", dataUrl ? tx("（内嵌图片）") : e->inputs.source);
  set("time", timeSpan(e->start, e->end));
  set("file", e->files.join(u'\n'));
  const FailureReason why = explain_failure(e->error);
  set("error", e->error.isEmpty() ? QString() : why.line);
  // The raw text is offered only when the explanation says something else; if both are the same
  // there is nothing to unfold.
  const bool raw = !e->error.isEmpty() && why.line != e->error.trimmed();
  errorRaw_->setText(raw ? log_safe(e->error.left(2000), QString()) : QString());
  errorDetail_->setVisible(raw);
  // The unfolded state is kept from one result to the next.
  errorRaw_->setVisible(raw && errorDetail_->isChecked());
  set("run", e->run);
  const QString place = storyPlaceText(*e);
  set("story", place.isEmpty() ? QString() : e->inputs.story.story + QStringLiteral(" · ") + place);
  const bool awaited =
      !isFailure(*e) && awaited_.count({e->inputs.story.story, e->inputs.story.shot});
  pick_->setEnabled(awaited);
  // An edit shows its source beside the result, when it is a file here.
  const QFileInfo src(e->inputs.source);
  // A source is shown only if it is an absolute path to a regular file and no link. Anything else
  // empties sourcePath_, and showSource() then does nothing.
  const bool localSource = !dataUrl && !e->inputs.source.isEmpty() && src.isAbsolute() &&
                           src.isFile() && !src.isSymLink();
  source_->setVisible(localSource && !fullSize_);
  sourcePath_ = localSource ? e->inputs.source : QString();
  showSource();
  if (path != detailPath_) {
    detailPath_ = path;
    showDetailImage();
  }
}

void ResultsWindow::showSource() {
  // Decoded by the thumbnail threads too: a source may be a large photo.
  if (sourcePath_.isEmpty()) return;
  const QSize box(480, 480);
  const QPixmap pixmap = thumbs_->get(sourcePath_, box);
  if (!pixmap.isNull()) {
    source_->showPixmap(pixmap);
  } else {
    // Also called when thumbnails arrive, so the dots for a picture still on its way give way to
    // it, or to the message if it failed.
    source_->showText(thumbs_->failed(sourcePath_, box) ? tx("源图无法显示") : QStringLiteral("…"));
  }
}

void ResultsWindow::showDetailImage() {
  // Raised even when there is no file to load, so an image still being decoded for the last result
  // cannot replace the text set below.
  ++detailTicket_;
  if (detailPath_.isEmpty()) {
    const ResultEntry* e = model_->entryAt(currentSourceRow());
    image_->showText(e ? attempt_state_name(e->state) + u'\n' + explain_failure(e->error).line
                       : QString());
    actualLabel_->clear();
    return;
  }
  // Each side is at least 200, so a canvas not laid out yet still asks for a usable picture: 150
  // by 600 becomes 200 by 600.
  const QSize box = fullSize_ ? kActualBox : image_->size().expandedTo(QSize(200, 200));
  thumbs_->requestDetail(detailPath_, box, detailTicket_);
}

void ResultsWindow::openFile() {
  const QString path = model_->pathAt(currentSourceRow());
  if (path.isEmpty()) return;
  const QFileInfo info(path);
  // The journal may name a file that has since gone or become a link, so the disk is asked just
  // before opening.
  if (!info.isFile() || info.isSymLink()) {
    deps_.dialogs.message(this, BoxKind::Warning, tx("结果"), tx("文件不存在：") + info.fileName());
    return;
  }
  if (!deps_.dialogs.openFile(path)) deps_.dialogs.message(this, BoxKind::Info, tx("结果"), path);
}

void ResultsWindow::showInFolder() {
  const QString path = model_->pathAt(currentSourceRow());
  if (path.isEmpty()) return;
  const QString folder = QFileInfo(path).absolutePath();
  if (!deps_.dialogs.openFolder(folder))
    deps_.dialogs.message(this, BoxKind::Info, tx("结果"), folder);
}

void ResultsWindow::copyPrompt() {
  // Every result picked, a line each (a prompt of several lines stays one).
  QStringList prompts;
  for (const ResultEntry& e : selectedEntries()) {
    QString p = e.inputs.prompt;
    prompts << p.replace(u'\n', u' ');
  }
  // Several prompts are joined as lines with their own breaks made into blanks, while a single one
  // is copied with its breaks as they are. Tiles of the same attempt count as one.
  if (prompts.size() > 1) {
    QGuiApplication::clipboard()->setText(prompts.join(u'\n'));
  } else if (const ResultEntry* e = model_->entryAt(currentSourceRow())) {
    QGuiApplication::clipboard()->setText(e->inputs.prompt);
  }
}

void ResultsWindow::toggleFavourite() {
  const std::vector<ResultEntry> picked = selectedEntries();
  if (picked.empty()) return;
  // All starred already: the stars go; else every one picked gets one.
  const bool on = !std::all_of(picked.begin(), picked.end(),
                               [this](const ResultEntry& e) { return model_->isFavourite(e); });
  JournalWriter journal(model_->folder(), QString());
  // The journal keeps the star for later, and the model shows it at once. When the line is read
  // back, setFavourite() finds nothing to change.
  for (const ResultEntry& e : picked) {
    journal.append(favourite_event(e.run, e.job, e.rep, on));
    model_->setFavourite(e.run, e.job, e.rep, on);
  }
  if (const QString failure = journal.take_failure(); !failure.isEmpty()) {
    count_->setText(failure);
    return;
  }
  // The folder's pages show the stars through their stylesheet.
  try {
    const auto& stars = model_->favourites();
    write_favourites_css(model_->folder(), {stars.begin(), stars.end()});
  } catch (const std::exception& e) {
    count_->setText(error_message(e));
  }
  // Under the favourites filter the set of matching rows has just changed, so it is filtered
  // again.
  if (state_->currentIndex() == 4) applyFilters();
  showSelected();
}

void ResultsWindow::exportZip() {
  const std::vector<ResultEntry> picked = selectedEntries();
  if (picked.empty()) return;
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString path = deps_.dialogs.chooseSaveFile(
      this, QDir(model_->folder()).filePath(QStringLiteral("lumitrel-所选-%1.zip").arg(stamp)));
  if (path.isEmpty()) return;
  std::vector<ZipEntry> entries;
  std::vector<AttemptRecord> rows;
  std::set<QString> named;
  qsizetype refused = 0;
  for (const ResultEntry& e : picked) {
    rows.push_back(e);
    for (const QString& name : e.files) {
      // Only the folder's own files, each once: a journal's name never leads
      // elsewhere, and neither does a link (as "打开文件" refuses one).
      const QString file = result_file_path(model_->folder(), name);
      if (file.isEmpty()) continue;
      const QFileInfo info(file);
      // Links, folders and the like are counted and reported at the end. A file that is simply
      // gone is neither packed nor counted here, though its result still gets its row in the CSV.
      if (info.isSymLink() || (info.exists() && !info.isFile())) {
        ++refused;
        continue;
      }
      // Two results may name the same file; it goes into the archive once.
      if (info.isFile() && named.insert(name).second) entries.push_back({name, file, {}});
    }
  }
  // This entry has no path on disk and brings its bytes along. It goes in last and is taken off
  // the count that follows: three files make four entries and are reported as 3.
  entries.push_back({QStringLiteral("lumitrel-所选.csv"), QString(), results_csv_of(rows, {})});
  const qsizetype files = static_cast<qsizetype>(entries.size()) - 1;
  count_->setText(tx("正在导出 %1 个文件…").arg(files));
  // Videos are large: the archive is written off the UI thread.
  work_.run([this, path, entries = std::move(entries), files, refused] {
    QString failure;
    // The error is caught inside the job and carried over as text, since the message box belongs
    // to the UI thread.
    try {
      write_zip(path, entries);
    } catch (const std::exception& e) {
      failure = error_message(e);
    }
    QMetaObject::invokeMethod(
        this,
        [this, path, files, refused, failure] {
          if (!failure.isEmpty()) {
            deps_.dialogs.message(this, BoxKind::Error, tx("导出所选"), failure);
            updateCount();
            return;
          }
          QString done =
              tx("已导出 %1 个文件和 CSV：%2").arg(files).arg(QFileInfo(path).fileName());
          if (refused > 0) done += tx("（%1 个链接或非普通文件未打包）").arg(refused);
          count_->setText(done);
        },
        Qt::QueuedConnection);
  });
}

void ResultsWindow::trashSelected() {
  // Copies, which are still needed after model_->remove() has let go of the entries.
  const std::vector<ResultEntry> picked = selectedEntries();
  if (picked.empty()) return;
  QStringList paths;
  for (const ResultEntry& e : picked) {
    for (const QString& name : e.files) {
      const QString file = result_file_path(model_->folder(), name);
      // Files that are already gone are left out of the question's count and are not tried; their
      // result can still leave the gallery.
      if (!file.isEmpty() && QFileInfo(file).isFile()) paths << file;
    }
  }
  const QString question = tx("把所选的 %1 个结果（%2 个文件）移到回收站？可从桌面的回收站恢复。")
                               .arg(picked.size())
                               .arg(paths.size());
  if (!deps_.dialogs.confirm(this, tx("移到回收站"), question)) return;
  QStringList failed;
  // Qt makes the home's trash with a single mkdir: where ~/.local/share is
  // missing it finds none and moves the file into the working folder.
  QDir::home().mkpath(QStringLiteral(".local/share"));
  for (const QString& file : paths) {
    QString inTrash;
    if (!QFile::moveToTrash(file, &inTrash)) {
      failed << QFileInfo(file).fileName();
      continue;
    }
    // Anywhere but a trash folder, the file goes back where it was.
    const QString folder = QFileInfo(QFileInfo(inTrash).absolutePath()).absolutePath();
    // A trashed file lies in the "files" folder of a trash, so the name wanted is two levels up:
    // "Trash" in the home, or one such as ".Trash-1000" on another drive.
    const QString trashName = QFileInfo(folder).fileName();
    if (trashName != QStringLiteral("Trash") && !trashName.startsWith(QStringLiteral(".Trash"))) {
      QFile::rename(inTrash, file);
      failed << QFileInfo(file).fileName();
    }
  }
  // What went to the trash leaves the gallery, for later galleries too; a
  // result whose file stayed keeps its tile.
  JournalWriter journal(model_->folder(), QString());
  std::vector<AttemptKey> gone;
  for (const ResultEntry& e : picked) {
    const bool kept = std::any_of(e.files.begin(), e.files.end(),
                                  [&](const QString& name) { return failed.contains(name); });
    if (kept) continue;
    // The line lets later reads leave the result out as well. A result without files gets here
    // too, as it has none that could have stayed behind.
    journal.append(removed_event(e.run, e.job, e.rep));
    gone.push_back(attempt_key(e));
  }
  // Removed in one call, so the views are reset once and not for each result.
  model_->remove(gone);
  const QString failure = journal.take_failure();
  if (!failed.isEmpty() || !failure.isEmpty()) {
    deps_.dialogs.message(
        this, BoxKind::Error, tx("移到回收站"),
        failed.isEmpty() ? failure : tx("无法移到回收站：") + failed.join(tx("、")));
  }
  // The reset has emptied the selection, so the pane and the buttons are brought in line with
  // that.
  showSelected();
}

void ResultsWindow::copySeed() {
  const ResultEntry* e = model_->entryAt(currentSourceRow());
  // The shortcut works without the button, so the missing seed has to be checked here too.
  if (e && e->inputs.seed) QGuiApplication::clipboard()->setText(QString::number(*e->inputs.seed));
}

void ResultsWindow::startSelected(bool rerun) {
  std::vector<ResultEntry> picked = selectedEntries();
  if (picked.empty()) return;
  // "用相同设置再生成" makes the one in the detail pane again; in the
  // comparison view, every cell picked (a row or a column of the grid).
  if (rerun && !grid_->isVisible()) {
    const ResultEntry* e = model_->entryAt(currentSourceRow());
    if (!e) return;
    picked = {*e};
  }
  // The flag says which of the two was asked for. A retry hands over the selection as it stands.
  deps_.start(picked, rerun);
}

void ResultsWindow::exportTable() {
  const ResultEntry* picked = model_->entryAt(currentSourceRow());
  // Whichever tile is picked, its whole run is exported; without a selection it is the run the
  // last read named as newest.
  const QString run = picked ? picked->run : lastRun_;
  const std::vector<ResultEntry> entries = model_->entriesOfRun(run);
  if (entries.empty()) {
    deps_.dialogs.message(this, BoxKind::Info, tx("导出任务表"),
                          tx("此输出目录还没有可导出的运行"));
    return;
  }
  const QString path = deps_.dialogs.chooseSaveFile(
      this, QDir(model_->folder()).filePath(QStringLiteral("任务表-%1.csv").arg(run)));
  if (path.isEmpty()) return;
  // The table is written in one mode, taken from the run's first entry.
  const QByteArray bytes = write_task_table(entries.front().mode, table_lines(entries));
  QSaveFile file(path);
  // QSaveFile replaces the target only on commit(). If opening fails or the write falls short,
  // commit() is not reached and a file already there stays as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    deps_.dialogs.message(this, BoxKind::Error, tx("导出任务表"), tx("无法写入：") + path);
    return;
  }
  count_->setText(
      tx("已导出 %1 行：%2").arg(table_lines(entries).size()).arg(QFileInfo(path).fileName()));
}

void ResultsWindow::contextMenu(const QPoint& at) {
  const QModelIndex index = view_->indexAt(at);
  if (!index.isValid()) return;
  // A click inside the selection keeps it, so the menu can act on several results; a click outside
  // selects that tile alone.
  if (!view_->selectionModel()->isSelected(index))
    view_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
  // Makes the clicked tile the one that currentSourceRow() returns, without touching the
  // selection.
  view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("menu_result"));
  // Each menu entry takes its text and state from the button and clicks it. The selection changes
  // above have already run showSelected(), so the buttons fit the clicked tile by now.
  auto add = [&](QPushButton* b, const QString& keys) {
    QAction* a = menu.addAction(b->text(), b, [b] { b->click(); });
    a->setEnabled(b->isEnabled());
    if (!keys.isEmpty()) a->setShortcut(QKeySequence(keys));
  };
  add(open_, QStringLiteral("Return"));
  add(show_, {});
  menu.addSeparator();
  add(copyPrompt_, QStringLiteral("Ctrl+C"));
  add(copySeed_, QStringLiteral("Ctrl+Shift+C"));
  menu.addSeparator();
  add(rerun_, QStringLiteral("Ctrl+R"));
  add(retry_, QStringLiteral("Ctrl+Shift+R"));
  // The position came in the viewport's coordinates. The call returns when the menu closes, so the
  // menu can live on the stack.
  menu.exec(view_->viewport()->mapToGlobal(at));
}

}  // namespace lumitrel
