// Reading fields of the journal's JSON lines (and of the index beside it):
// a field missing or of the wrong type reads as empty, never as an error,
// since both are files a person or another program may have touched.
#pragma once

#include <QString>
#include <algorithm>

#include "catalogue/catalogue.h"
#include "engine/run_limits.h"

namespace lumitrel::journal_fields {

inline QString str(const Json& object, const char* name) {
  if (!object.is_object()) return {};
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

inline qint64 num(const Json& object, const char* name, qint64 fallback = 0) {
  if (!object.is_object()) return fallback;
  auto it = object.find(name);
  if (it == object.end() || !it->is_number_integer()) return fallback;
  return it->get<qint64>();
}

inline double real(const Json& object, const char* name) {
  if (!object.is_object()) return 0;
  auto it = object.find(name);
  return it != object.end() && it->is_number() ? it->get<double>() : 0;
}

inline const Json* member(const Json& object, const char* name, Json::value_t type) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it != object.end() && it->type() == type ? &*it : nullptr;
}

// The offline tier's expiry of a task or attempt line, within the service's
// bounds; 0 when the line is not of that tier.
inline qint64 flex_seconds(const Json& object) {
  if (str(object, "service_tier") != QStringLiteral("flex")) return 0;
  const qint64 s = num(object, "execution_expires_after", kFlexDefaultSeconds);
  return std::clamp(s, kFlexMinSeconds, kFlexMaxSeconds);
}

}  // namespace lumitrel::journal_fields
