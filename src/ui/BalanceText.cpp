#include "BalanceText.h"

namespace BalanceText {

QString balanceLine(const Input &in)
{
    if (in.querying)
        return QStringLiteral("查询中…");
    if (in.keyInvalid)
        return QStringLiteral("Key 无效");
    if (in.balanceUSD)
        return QStringLiteral("$%1 可用").arg(*in.balanceUSD, 0, 'f', 2);
    if (in.usingTrialKey)
        return QStringLiteral("试用额度");
    if (in.hasEffectiveKey)
        return in.balanceError.value_or(QStringLiteral("未知"));
    return QStringLiteral("未配置");
}

std::optional<QString> usedLine(const Input &in)
{
    if (!in.usedUSD || *in.usedUSD <= 0)
        return std::nullopt;
    return QStringLiteral("已用 $%1").arg(*in.usedUSD, 0, 'f', 2);
}

}
