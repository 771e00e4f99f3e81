/*
 * Formats money with two decimals, or four below a cent, so that 0.0042 doesn't show as 0.00.
 */
#include "engine/records/usage.h"

#include <cmath>

namespace lumitrel {

QString format_money(double amount, const QString& currency) {
  const int decimals = amount != 0 && std::abs(amount) < 0.01 ? 4 : 2;
  return QStringLiteral("%1 %2").arg(amount, 0, 'f', decimals).arg(currency).trimmed();
}

}  // namespace lumitrel
