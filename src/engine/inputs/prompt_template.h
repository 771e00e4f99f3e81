// Prompts with slots: "一只{颜色}的{动物}" filled from named lists ("颜色=红,蓝"
// or a list file, one value a line), from a task table's column of the same
// name, or inline ("{红|蓝|绿}"); "{{" and "}}" write a brace. Filled as a
// cross product of the lists, or in step when they are meant to pair.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace lumitrel {

// A slot of a template, in the order it first appears.
struct TemplateSlot {
  QString name;               // a named slot's name, or an inline slot's text ("红|蓝|绿")
  QStringList inline_values;  // an inline slot's values; empty for a named one
};

// The slots of `text`; a brace without its partner is text.
std::vector<TemplateSlot> template_slots(const QString& text);
// Whether `text` fills anything: an inline slot, or a named one that `vars` names.
bool is_template(const QString& text, const std::map<QString, QStringList>& vars);

// A prompt filled: the text sent, and each slot's value in slot order.
struct FilledPrompt {
  QString prompt;
  QStringList values;  // "颜色=红", one a slot
};

enum class FillMode { Cross, InStep };

// Every filling of `text` from `vars` and its inline lists. Throws ArkError
// for a slot with no values ("提示词模板的变量“颜色”没有值"), lists of unequal
// length filled in step, or more than `most` fillings.
std::vector<FilledPrompt> fill_template(const QString& text,
                                        const std::map<QString, QStringList>& vars, FillMode mode,
                                        qint64 most = 100000);
// How many fillings `text` makes, without making them (0 when it would be refused).
qint64 fill_count(const QString& text, const std::map<QString, QStringList>& vars, FillMode mode);
// The same, throwing what fill_template would throw for a slot or lists it refuses.
qint64 template_count(const QString& text, const std::map<QString, QStringList>& vars,
                      FillMode mode);

// The UTF-8 bytes of every filling of `text` together, counted from the
// lengths of its pieces and values without making one: what a grid would
// hold before it holds it. Throws as template_count does; saturates far past
// any bound instead of overflowing.
qint64 template_bytes(const QString& text, const std::map<QString, QStringList>& vars,
                      FillMode mode);
// The UTF-8 length of `text`, without converting it.
qint64 utf8_size(QStringView text);

// Variables as typed, one a line or option: "颜色=红,蓝,绿" (also "，" or "|"
// between values) or "颜色=@颜色.txt" (a UTF-8 list file beside `base_dir`
// when relative, a regular TXT file, one value a line). Throws
// ArkError naming the line or file that cannot be read.
std::map<QString, QStringList> parse_vars(const QStringList& specs, const QString& base_dir);

}  // namespace lumitrel
