// The window's look: titled cards, button styles, hint labels and gaps.
#pragma once

#include <QFont>
#include <QString>
#include <functional>

class QBoxLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QVariant;
class QWidget;

namespace lumitrel {

// The height of one laid-out line of Chinese text in `font`: CJK glyphs come
// from a fallback font whose lines are taller than the Latin font's.
int textLineHeight(const QFont& font);

// The window's spacing: 8 px between the parts of a group, 16 between groups.
inline constexpr int kUiGap = 8;
inline constexpr int kUiGapWide = 16;

// The width of the settings' one label column: its widest label, so that
// every field starts on the same line.
int settingsLabelWidth(const QFont& font);

enum class ButtonStyle { Default, Primary, Small };

// The style sheet of the window: button paddings, hint grey, status blue, log background.
QString uiStyleSheet();

// Card titles: "Microsoft YaHei UI" 10 pt bold, falling back to an installed CJK font.
QFont cardTitleFont();

// A titled card with 8 px inner padding added to `parent`; returns the body to fill.
QWidget* addCard(QBoxLayout* parent, const QString& title, const QString& object_name,
                 int stretch = 0);
// The body of an existing group box, in the normal font (titles alone are bold).
QWidget* cardBody(QGroupBox* box);

QPushButton* button(const QString& text, ButtonStyle style, QWidget* parent,
                    std::function<void()> action);
QLabel* hintLabel(QWidget* parent, const QString& object_name, int wrap_px = 0);

// Sets a property the style sheet reads ("uiWarn", "uiStyle", …) and draws
// the widget again by it; nothing when it already has that value.
void setStyleState(QWidget* w, const char* name, const QVariant& value);

// Wraps a widget so that it keeps the given gaps around it inside a grid cell.
QWidget* padded(QWidget* w, int left, int right, int top, int bottom);

// Keeps a wheel that passes over a tab strip, a list or a number box from
// changing it: those take a wheel only once focused (by a click or Tab), and
// otherwise hand it on, so the form under the pointer scrolls. Guards every
// such widget of the application for as long as `owner` lives.
void guardWheelChanges(QObject* owner);

}  // namespace lumitrel
