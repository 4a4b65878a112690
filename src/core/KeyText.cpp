#include "KeyText.h"

namespace KeyText {

std::optional<QString> problem(const QString &key)
{
    if (key.size() > maxLength)
        return QStringLiteral("AI Key 太长了（超过 ") + QString::number(maxLength)
            + QStringLiteral(" 个字符），可能多粘了别的内容。请从 AI 服务的网站重新复制 Key，再粘贴一次。");
    for (const QChar c : key)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return QStringLiteral("AI Key 里有不该有的字符（空格、换行、中文或看不见的字符），这样的 Key 不能用。"
                                  "Key 只由英文字母、数字和符号组成：请从 AI 服务的网站重新复制 Key，再粘贴一次。");
    return std::nullopt;
}

}
