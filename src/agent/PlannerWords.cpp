#include "PlannerWords.h"

#include <unordered_map>

namespace PlannerWords {

const QString &word(const char *utf8)
{
    // Keyed by the literal's address: each literal is converted once. The
    // map's elements keep their place as it grows, so a word handed out
    // stays valid while others are added.
    thread_local std::unordered_map<const char *, QString> converted;
    auto found = converted.find(utf8);
    if (found == converted.end())
        found = converted.emplace(utf8, QString::fromUtf8(utf8)).first;
    return found->second;
}

bool hasAny(QStringView text, Words words)
{
    for (const char *one : words)
        if (text.contains(word(one)))
            return true;
    return false;
}

}
