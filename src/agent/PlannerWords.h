#pragma once
#include <QString>
#include <QStringView>
#include <initializer_list>

// The planner's word lists: UTF-8 literals in the source, read as text once.
namespace PlannerWords {

using Words = std::initializer_list<const char *>;

// `utf8` (a string literal) as text; converted on first use, then kept.
const QString &word(const char *utf8);

bool hasAny(QStringView text, Words words);

}
