#pragma once
#include <QJsonValue>
#include <QString>
#include <optional>

#include "StudyConfig.h"
#include "core/Outcome.h"

// Turns the AI service's free-text reply into a quiz configuration: cuts the
// JSON object out of prose or a Markdown fence, reads settings with clamping,
// keeps every well-formed four-option question and drops the rest. Pure: no
// state, no I/O.
namespace ConfigParser {

// The candidate JSON inside a reply: from the first "{" to the last "}".
QString extractJSON(const QString &text);

// The integer reading of a value (an undefined value counts as absent):
// integral numbers, other numbers truncated toward zero, booleans as 1/0, and
// texts of an optional sign and decimal digits.
std::optional<qint64> intValue(const QJsonValue &value);

// Fails with a message for the parent when the reply is not a JSON object,
// or holds neither questions nor settings.
Result<StudyConfig> parse(const QString &text);

}
