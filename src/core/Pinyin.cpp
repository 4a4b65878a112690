#include "Pinyin.h"

#include <algorithm>
#include <iterator>

namespace Pinyin {

namespace {

struct Row {
    char16_t han;
    const char *readings; // space-separated
};

constexpr Row kTable[] = {
#include "PinyinTable.inc"
};

}

QList<QByteArrayView> readings(QChar han)
{
    const auto found = std::lower_bound(std::begin(kTable), std::end(kTable), han.unicode(),
                                        [](const Row &row, char16_t wanted) { return row.han < wanted; });
    if (found == std::end(kTable) || found->han != han.unicode())
        return {};
    QList<QByteArrayView> all;
    QByteArrayView rest(found->readings);
    while (!rest.isEmpty()) {
        const qsizetype space = rest.indexOf(' ');
        all.append(space < 0 ? rest : rest.first(space));
        rest = space < 0 ? QByteArrayView() : rest.sliced(space + 1);
    }
    return all;
}

QList<QByteArray> spellings(QStringView word)
{
    QList<QByteArray> typed{QByteArray()};
    for (const QChar han : word) {
        const QList<QByteArrayView> options = readings(han);
        if (options.isEmpty())
            return {};
        QList<QByteArray> longer;
        for (const QByteArray &start : typed)
            for (const QByteArrayView option : options)
                longer.append(start + option.toByteArray());
        typed = longer;
    }
    return word.isEmpty() ? QList<QByteArray>{} : typed;
}

}
