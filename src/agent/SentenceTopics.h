#pragma once
#include "SentenceReading.h"

#include <QList>
#include <QString>
#include <QStringList>

// The things on the TV a sentence speaks of (the ads, the clock, the
// screensaver, the music, the questions, the study lock, the TV's state),
// each with the words that go with it, and what those words want of it.
namespace SentenceTopics {

enum class Topic { ads, screen, music, questions, status, study };

// One topic and the words that go with it.
struct Scope {
    Topic topic;
    QString words;
};

// Whether the clause names a thing (or a removal, which is of an app).
bool isTopical(const QString &clause);

// Cuts a clause between its topics. The words between two topics go with the
// second when the first already has its verb in front (关掉广告|放首歌), else
// with the first, up to a refusal or 把 that opens the second (广告关掉|别放歌).
// Topics joined by 和 share the whole stretch.
QList<Scope> scopesOf(const QString &clause);

// What the words want of their topic, read verb by verb (VerbReading).
SentenceReading::Want wantOf(const Scope &scope);

// What a want is about; for a thing kept or named with no wish, the scope's thing.
SentenceReading::Subject subjectOf(SentenceReading::Want want, const Scope *scope);

// Whether a removal said alone (…，卸载了) can be of this topic: an app's.
bool isAnApp(const Scope &scope);

// 屏保换成答题的, 把屏保设成做题的那种: the questions say which screensaver.
bool describesASaver(const Scope &scope);

bool namesASaver(const QString &words);

// Only the names of things in the words (孩子自己把广告拦截关了 → 广告拦): what a
// later clause may speak of without the verbs said of it before.
QString namesOnly(const QString &words);

// Whether the words say which set of questions, and which (the last named).
bool namesASet(const QString &words);
QString questionPreset(const QString &words);

// The child lock itself refused or turned off: 别锁电视了, 解锁.
bool unlocks(const QString &words);

// The planner's own words, as a pinyin keyboard may mistype them.
const QStringList &slipVocabulary();

}
