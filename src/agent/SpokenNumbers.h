#pragma once
#include <QString>
#include <QStringView>
#include <optional>

// Numbers and times as parents write them: 十五道, 15 题, 二十分钟, 半小时,
// 一个半小时, 一刻钟; 今晚, 明天, 周末, 七点, 等会儿. Each is replaced by one
// character of the Private Use Area that carries what it says, so the words
// around it are read without it (一刻钟 holds no clock) and a clause carries
// its numbers wherever it goes.
namespace SpokenNumbers {

// `text` with its counts of questions, its stretches of minutes and its
// times to come each replaced by their mark. Private Use characters already
// in the text become spaces.
QString marked(const QString &text);

struct Said {
    std::optional<int> count;   // questions in a round, the last said
    std::optional<int> minutes; // minutes of watching, the last said
    bool later = false;         // a time to come: 今晚, 七点, 半小时后
};

Said saidIn(QStringView markedText);

}
