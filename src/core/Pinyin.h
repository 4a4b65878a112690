#pragma once
#include <QByteArrayView>
#include <QList>
#include <QString>

// How Han characters are spelt on a pinyin keyboard: toneless, ü as v. The
// readings come from the Unicode Han database when the app is built.
namespace Pinyin {

// Every reading of `han` ("le", "yue" for 乐); none for a character that is not Han.
QList<QByteArrayView> readings(QChar han);

// Every way `word` is typed: one spelling per combination of its readings
// ("yinle", "yinyue" for 音乐); none when a character has no reading.
QList<QByteArray> spellings(QStringView word);

}
