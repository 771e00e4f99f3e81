/*
 * Parses a prompt into text pieces and slot references, then counts, measures or builds its
 * fillings from that parse. values_of finds a list for each distinct slot and count_of turns the
 * list lengths into a total; counting, measuring and filling share both, so they refuse the same
 * slots and lists. parse_vars builds the variable map these functions take from typed lines.
 */
#include "engine/inputs/prompt_template.h"
#include "catalogue/tx.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "client/ark_error.h"
#include "client/log_text.h"
#include "engine/inputs/intake.h"

namespace lumitrel {

namespace {

// A template as text pieces and slots, in order.
struct Piece {
  QString text;
  int slot = -1;  // the slot it fills; -1: text
};

// Piece::slot indexes `slots`, which holds each distinct name once: "{a}-{a}" gives three pieces
// but one slot.
struct Parsed {
  std::vector<Piece> pieces;
  std::vector<TemplateSlot> slots;
};

Parsed parse(const QString& text) {
  Parsed out;
  QString literal;
  auto flush = [&] {
    if (!literal.isEmpty()) out.pieces.push_back({literal, -1});
    literal.clear();
  };
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    // Tested before slots are looked for, so "{{a}}" becomes the text "{a}" and makes no slot.
    if ((c == u'{' || c == u'}') && i + 1 < n && text[i + 1] == c) {
      literal += c;  // "{{" and "}}" write one brace
      ++i;
      continue;
    }
    if (c != u'{') {
      literal += c;
      continue;
    }
    const qsizetype close = text.indexOf(u'}', i + 1);
    const qsizetype reopen = text.indexOf(u'{', i + 1);
    // Another opening brace before the closing one makes this one text: in "{a{b}" only b is a
    // slot. Slot names therefore never contain a brace.
    if (close < 0 || (reopen >= 0 && reopen < close)) {
      literal += c;  // no partner: text
      continue;
    }
    const QString inside = text.mid(i + 1, close - i - 1).trimmed();
    // "{}" and "{ }" stay in the prompt exactly as written.
    if (inside.isEmpty()) {
      literal += text.mid(i, close - i + 1);
      i = close;
      continue;
    }
    TemplateSlot slot{inside, {}};
    if (inside.contains(u'|')) {
      for (const QString& v : inside.split(u'|')) {
        // Blank alternatives are dropped, so "{红||蓝}" has two values. If none remain, the slot is
        // treated as a named one.
        if (!v.trimmed().isEmpty()) slot.inline_values << v.trimmed();
      }
    }
    int index = -1;
    // Equal text means the same slot, so two "{红|蓝}" in one prompt take the same value in each
    // filling instead of multiplying.
    for (size_t s = 0; s < out.slots.size(); ++s) {
      if (out.slots[s].name == slot.name) index = static_cast<int>(s);
    }
    if (index < 0) {
      index = static_cast<int>(out.slots.size());
      out.slots.push_back(std::move(slot));
    }
    flush();
    out.pieces.push_back({{}, index});
    i = close;
  }
  flush();
  return out;
}

// The values of each slot; throws for one that has none.
std::vector<const QStringList*> values_of(const Parsed& p,
                                          const std::map<QString, QStringList>& vars) {
  // The pointers lead into `p` and `vars`; both must outlive the result and stay unchanged while
  // it is used.
  std::vector<const QStringList*> lists;
  for (const TemplateSlot& s : p.slots) {
    if (!s.inline_values.isEmpty()) {
      lists.push_back(&s.inline_values);
      continue;
    }
    const auto v = vars.find(s.name);
    // An empty list is refused like a missing one, so each list returned has at least one value
    // and fill_template can divide by its size.
    if (v == vars.end() || v->second.isEmpty())
      throw ArkError(tx("提示词模板的变量“%1”没有值").arg(cut_text(s.name, 40)));
    lists.push_back(&v->second);
  }
  return lists;
}

qint64 count_of(const Parsed& p, const std::vector<const QStringList*>& lists, FillMode mode) {
  // A prompt without slots has one filling, itself.
  if (lists.empty()) return 1;
  if (mode == FillMode::InStep) {
    for (size_t s = 1; s < lists.size(); ++s) {
      if (lists[s]->size() != lists[0]->size()) {
        throw ArkError(tx("逐行对应的变量个数不一致：%1 %2 个，%3 %4 个")
                           .arg(cut_text(p.slots[0].name, 40))
                           .arg(lists[0]->size())
                           .arg(cut_text(p.slots[s].name, 40))
                           .arg(lists[s]->size()));
      }
    }
    return lists[0]->size();
  }
  qint64 total = 1;
  for (const QStringList* l : lists) {
    total *= l->size();
    // After this break the total may leave out later lists: enough to compare with a limit, but
    // not an exact count.
    if (total > (qint64{1} << 40)) break;  // far past any limit: no overflow
  }
  return total;
}

}  // namespace

std::vector<TemplateSlot> template_slots(const QString& text) {
  return parse(text).slots;
}

// With inline values absent, a named slot counts as soon as `vars` has any entry, even under
// another name; filling with the same arguments then throws for the slot that has no values.
bool is_template(const QString& text, const std::map<QString, QStringList>& vars) {
  if (!text.contains(u'{')) return false;
  for (const TemplateSlot& s : template_slots(text)) {
    if (!s.inline_values.isEmpty() || !vars.empty()) return true;
  }
  return false;
}

qint64 template_count(const QString& text, const std::map<QString, QStringList>& vars,
                      FillMode mode) {
  const Parsed p = parse(text);
  return count_of(p, values_of(p, vars), mode);
}

qint64 utf8_size(QStringView text) {
  qint64 n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      n += 1;
    } else if (c < 0x800) {
      n += 2;
    } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
               QChar::isLowSurrogate(text[i + 1].unicode())) {
      n += 4;
      ++i;
    } else {
      n += 3;  // a lone surrogate is written as U+FFFD
    }
  }
  return n;
}

qint64 template_bytes(const QString& text, const std::map<QString, QStringList>& vars,
                      FillMode mode) {
  const Parsed p = parse(text);
  const std::vector<const QStringList*> lists = values_of(p, vars);
  const qint64 total = count_of(p, lists, mode);
  static constexpr qint64 kFar = qint64{1} << 60;
  // Compares by division before multiplying, so the product cannot overflow; the zero test also
  // guards that division.
  auto times = [](qint64 a, qint64 b) {
    return a != 0 && b > kFar / a ? kFar : std::min(kFar, a * b);
  };
  std::vector<qint64> value_bytes(lists.size(), 0);  // each slot's values together
  for (size_t s = 0; s < lists.size(); ++s) {
    for (const QString& v : *lists[s])
      value_bytes[s] = std::min(kFar, value_bytes[s] + utf8_size(v));
  }
  // Crossing "{a}-{b}" with a=x,yy and b=1,2,3 makes 6 fillings: a gives 6/2*3 = 9 bytes, the dash
  // 6 and b 6/3*3 = 6, together 21.
  qint64 bytes = 0;
  for (const Piece& piece : p.pieces) {
    qint64 part = 0;
    if (piece.slot < 0) {
      part = times(total, utf8_size(piece.text));
    } else if (mode == FillMode::InStep) {
      part = value_bytes[static_cast<size_t>(piece.slot)];  // each value once
    } else {
      // Across the other slots, each value of this one comes back
      // total / (its count) times.
      const qsizetype n = lists[static_cast<size_t>(piece.slot)]->size();
      part = times(total / std::max<qsizetype>(1, n), value_bytes[static_cast<size_t>(piece.slot)]);
    }
    bytes = std::min(kFar, bytes + part);
  }
  return bytes;
}

qint64 fill_count(const QString& text, const std::map<QString, QStringList>& vars, FillMode mode) {
  try {
    return template_count(text, vars, mode);
  } catch (const ArkError&) {
    // No accepted template counts 0, so the value unambiguously means refusal.
    return 0;
  }
}

std::vector<FilledPrompt> fill_template(const QString& text,
                                        const std::map<QString, QStringList>& vars, FillMode mode,
                                        qint64 most) {
  const Parsed p = parse(text);
  const std::vector<const QStringList*> lists = values_of(p, vars);
  const qint64 total = count_of(p, lists, mode);
  // Checked before anything is reserved, so a refused grid costs no memory for its prompts.
  if (total > most)
    throw ArkError(tx("提示词模板组合过多：%1 条（最多 %2 条）").arg(total).arg(most));
  std::vector<FilledPrompt> out;
  out.reserve(static_cast<size_t>(total));
  std::vector<qsizetype> at(lists.size(), 0);
  for (qint64 k = 0; k < total; ++k) {
    // The first slot changes slowest: its values are the rows of a grid.
    if (mode == FillMode::Cross) {
      // Reads k as a number whose digits are the slots' positions, last slot first. With lists of
      // 2 and 3 values, k = 4 gives 4 % 3 = 1, then 1 % 2 = 1: the second value of both.
      qint64 rest = k;
      for (size_t s = lists.size(); s-- > 0;) {
        at[s] = rest % lists[s]->size();
        rest /= lists[s]->size();
      }
    } else {
      // count_of has already refused unequal lengths, so k is a valid position in each list.
      std::fill(at.begin(), at.end(), k);
    }
    FilledPrompt f;
    for (const Piece& piece : p.pieces)
      f.prompt += piece.slot < 0 ? piece.text : (*lists[piece.slot])[at[piece.slot]];
    // Goes by slots, not pieces: a slot used twice is listed once, and an inline one reads
    // "红|蓝=红".
    for (size_t s = 0; s < lists.size(); ++s)
      f.values << p.slots[s].name + u'=' + (*lists[s])[at[s]];
    out.push_back(std::move(f));
  }
  return out;
}

std::map<QString, QStringList> parse_vars(const QStringList& specs, const QString& base_dir) {
  std::map<QString, QStringList> vars;
  static const QRegularExpression between(QStringLiteral("[,，|]"));
  for (const QString& raw : specs) {
    const QString spec = raw.trimmed();
    if (spec.isEmpty() || spec.startsWith(u'#')) continue;
    // Only the first "=" divides, so "a=b=c" gives a the value "b=c".
    const qsizetype eq = spec.indexOf(u'=');
    // A line with no "=" or nothing before it leaves the name empty and is refused below, as is a
    // name with a brace, which parse could never match to a slot.
    const QString name = eq > 0 ? spec.left(eq).trimmed() : QString();
    if (name.isEmpty() || name.contains(u'{') || name.contains(u'}'))
      throw ArkError(tx("变量应写作“名字=值1,值2”或“名字=@文件”：") + cut_text(spec, 60));
    const QString rest = spec.mid(eq + 1).trimmed();
    QStringList values;
    if (rest.startsWith(u'@')) {
      QString path = rest.mid(1).trimmed();
      // Without a base folder a relative path is passed on as typed.
      if (QFileInfo(path).isRelative() && !base_dir.isEmpty()) path = QDir(base_dir).filePath(path);
      // A list file is input: a regular file within the bound every TXT list has.
      values = read_lines(path);
    } else {
      // Values typed here cannot contain a comma or "|", since both separate; lines from a list
      // file do not pass through this split.
      for (const QString& v : rest.split(between)) {
        if (!v.trimmed().isEmpty()) values << v.trimmed();
      }
    }
    if (values.isEmpty()) throw ArkError(tx("提示词模板的变量“%1”没有值").arg(cut_text(name, 40)));
    // A name given again replaces its earlier values; the lists are not joined.
    vars[name] = values;
  }
  return vars;
}

}  // namespace lumitrel
