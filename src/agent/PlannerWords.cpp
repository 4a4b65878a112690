#include "PlannerWords.h"

#include <QHash>

namespace PlannerWords {

const QString &word(const char *utf8)
{
    // Keyed by the literal's address: each literal is converted once.
    thread_local QHash<const char *, QString> converted;
    auto found = converted.find(utf8);
    if (found == converted.end())
        found = converted.insert(utf8, QString::fromUtf8(utf8));
    return *found;
}

bool hasAny(QStringView text, Words words)
{
    for (const char *one : words)
        if (text.contains(word(one)))
            return true;
    return false;
}

}
