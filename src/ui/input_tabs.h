// The three input pages (image edit, image generation, video generation) as
// the notebook of the "输入参数" card: their fields, the negative-prompt
// templates, the TXT pickers and the paths dropped onto them.
#pragma once

#include <QTabWidget>

#include "ui/background_work.h"
#include "ui/window_context.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace lumitrel {

class NumberBox;

class InputTabs : public QTabWidget {
  Q_OBJECT

 public:
  InputTabs(const WindowContext& context, QWidget* parent);
  ~InputTabs() override;
  Q_DISABLE_COPY_MOVE(InputTabs)

  // Shows the page of `mode` and the first-frame fields of the video input mode.
  void showMode(const QString& mode);
  // Fills the size and video lists with what the form's model accepts and
  // replaces stored choices it refuses (logged).
  void followModel();

 Q_SIGNALS:
  // The user turned to the page of another mode.
  void modeChosen(const QString& mode);
  // Another page is shown: the notebook asks for another height.
  void pageShown();
  // The video input mode changed (a choice, or first frames dropped).
  void videoInputChanged();

 private:
  void buildEditPage(QWidget* page);
  void buildImagePage(QWidget* page);
  void buildVideoPage(QWidget* page);
  // The video page's rows of the model's choices (ratio, resolution, duration, timing) and of cost.
  void addVideoChoiceRows(QWidget* tab, QGridLayout* g);
  void addVideoCostRow(QWidget* tab, QGridLayout* g);
  // Reference clips, what they are for, drafts and priority (one row); the image page's output
  // options.
  void addVideoReferenceRows(QWidget* tab, QGridLayout* g);
  void addImageOutputRow(QWidget* tab, QGridLayout* g, int row);
  void showWithAdvanced(const QList<QWidget*>& widgets);
  void pageChanged();
  void applyNegativeTemplate(bool append);
  void chooseTextFile(FormValue& value);
  // An image field with what it holds shown under it, and its pickers.
  QWidget* withSources(QLineEdit* field, FormValue& value, const QString& name);
  QWidget* sourceButtons(QWidget* page, QPushButton* txt, FormValue& value, const QString& prefix);
  void dropSources(FormValue& value, const QStringList& paths);
  // The "任务表" line beside the tabs: the shown page's table, choose, clear, template.
  QWidget* tableBar(QWidget* parent);
  // The bar's label and buttons (choose, clear, template); returns "清除".
  QPushButton* addTableButtons(QWidget* bar, QHBoxLayout* row, QLabel* label);
  FormValue& shownTable();
  void writeTemplate(const QString& mode);

  static QLineEdit* entry(QWidget* parent, FormValue& value, const QString& name);
  static QPlainTextEdit* promptArea(QWidget* parent, FormValue& value, const QString& name,
                                    int lines);
  static QGridLayout* pageGrid(QWidget* page);

  Form& form_;
  WindowDisplay& display_;
  EngineHost& host_;
  Dialogs& dialogs_;
  QWidget* editPage_ = nullptr;
  QWidget* imagePage_ = nullptr;
  QWidget* videoPage_ = nullptr;
  QLabel* firstFrameLabel_ = nullptr;
  QLineEdit* firstFrameEntry_ = nullptr;
  QPushButton* firstFramePick_ = nullptr;
  QWidget* firstFramePicks_ = nullptr;  // 选择 TXT, 选择图片…, 选择文件夹…
  QComboBox* sizeBox_ = nullptr;
  QComboBox* formatBox_ = nullptr;
  QCheckBox* transparentCheck_ = nullptr;
  QComboBox* optimizeBox_ = nullptr;
  QCheckBox* webSearchCheck_ = nullptr;
  QLineEdit* refVideos_ = nullptr;
  QLineEdit* refAudios_ = nullptr;
  QComboBox* taskTypeBox_ = nullptr;
  QCheckBox* draftCheck_ = nullptr;
  QComboBox* priorityBox_ = nullptr;
  QCheckBox* groupCheck_ = nullptr;
  QLabel* maxImagesLabel_ = nullptr;
  NumberBox* maxImagesBox_ = nullptr;
  QComboBox* ratioBox_ = nullptr;
  QComboBox* durationBox_ = nullptr;
  QComboBox* resolutionBox_ = nullptr;
  QCheckBox* audioCheck_ = nullptr;
  BackgroundWork tableReading_;  // counts a newly chosen table's rows off the UI thread
};

}  // namespace lumitrel
