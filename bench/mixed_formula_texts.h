// The six formula kinds of the formula benchmarks, one per kind for each row: A1+B1, A1*C1, a SUM
// over a 10-cell window, IF with a comparison, AVERAGE over a row, and a concatenation.
#pragma once

#include <QString>

constexpr int GMixedFormulaKinds = 6;

inline QString hxBenchMixedFormulaText(int AKind, int ARow)
{
  const QString N = QString::number(ARow + 1);
  switch (AKind) {
    case 0: return QStringLiteral("=A%1+B%1").arg(N);
    case 1: return QStringLiteral("=A%1*C%1").arg(N);
    case 2: return QStringLiteral("=SUM(A%1:A%2)").arg(N, QString::number(ARow + 10));
    case 3: return QStringLiteral("=IF(A%1>B%1,A%1-B%1,0)").arg(N);
    case 4: return QStringLiteral("=AVERAGE(A%1:F%1)").arg(N);
    default: return QStringLiteral("=A%1&\" \"&B%1").arg(N);
  }
}
