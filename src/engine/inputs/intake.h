// Job intake: turns what the user entered for the current mode into jobs.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "engine/form/form.h"
#include "engine/form/job.h"

namespace lumitrel {

// The largest TXT file read.
inline constexpr qint64 kMaxTextFileBytes = qint64{256} << 20;

// The non-empty trimmed lines of a regular TXT file of at most
// kMaxTextFileBytes: UTF-16 when it starts with a UTF-16 byte-order mark,
// else UTF-8 (a leading byte-order mark removed), else GBK. Throws ArkError
// "无法读取文本：{path}（尝试 utf-8/gbk 失败）".
QStringList read_lines(const QString& path);
// The whole text of such a file in UTF-8, line breaks and all (a byte-order
// mark removed): what a table is parsed from without a copy in UTF-16.
QByteArray read_text_utf8(const QString& path);
// The same lines in UTF-8, whatever the file's encoding.
std::vector<QByteArray> read_utf8_lines(const QString& path);

// Tokens separated by runs of white space, "," or ";".
QStringList split_tokens(const QString& raw);

// The lines of an existing TXT file, or else the http(s) tokens of the text.
// Local folders give their images; what they hold and are not sent is named
// in `notes`.
QStringList parse_url_or_txt(const QString& raw, QStringList* notes = nullptr);

// The lines of an existing prompt TXT file, or else the lines of the text area.
QStringList parse_prompt_list(const QString& txt_path, const QString& textbox_content);

// Whether the tab's prompt area still holds the built-in example it began
// with, neither typed nor saved by anyone.
bool prompt_is_example(const Form& form, const FormValue Form::*area);

// The jobs of the form's current mode; throws ArkError with a message to show.
// A batch whose every prompt is the untouched built-in example is refused
// ("没有提示词：…").
std::vector<Job> collect_jobs(const Form& form, QStringList* notes = nullptr);

}  // namespace lumitrel
