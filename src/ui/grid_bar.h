// "变量" and "对比" under the input tabs: the variables a prompt template's
// slots take ("颜色=红,蓝；背景=@背景.txt"), whether they pair in step, and up
// to two axes of a comparison, with what the variables make.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace lumitrel {

struct Form;

class GridBar : public QWidget {
  Q_OBJECT

 public:
  GridBar(Form& form, QWidget* parent);

 private:
  void axesToForm();
  void formToAxes();
  void count();

  Form& form_;
  QComboBox* keys_[2] = {nullptr, nullptr};
  QLineEdit* values_[2] = {nullptr, nullptr};
  QLabel* count_ = nullptr;
  bool syncing_ = false;
};

}  // namespace lumitrel
