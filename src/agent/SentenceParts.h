#pragma once
#include <QList>
#include <QString>

// What a parent's sentence is made of, before any of its words are read as
// a request: its clauses, and whether a clause asks or orders.
namespace SentenceParts {

struct Clause {
    QString text;
    bool questionMark = false; // ended with ？ or ?
    bool endedByAgain = false; // cut at 再: 明天早上|再装 (what follows waits for it)
};

// The sentence cut at punctuation and at the words that start a further
// request (然后, 顺便 …). 再 starts one (关掉广告再放首歌) except after a
// refusal or a wish (别再放了, 想再听).
QList<Clause> clausesOf(const QString &sentence);

// Whether the words ask how things are rather than ask for a change:
// 屏保开了吗, 孩子看了多久, 装了哪些, 有没有拦广告, 开了没有. A polite
// request said as a question is an order: 能帮我把广告关了吗; 弄没了 (make it
// go away) and 没啥用 ask nothing.
bool asksHowThingsAre(QStringView words, bool questionMark);

// Whether the words ask what the assistant can do: 你能做什么, 有什么功能.
bool asksWhatCanBeDone(QStringView words);

}
