#pragma once
#include <QString>
#include <optional>

// The system's own tools, found in its fixed folders only: never through
// PATH (whose empty or relative entries name the folder the app was started
// in) nor the current folder.
namespace SystemTools {

// The folders, in order, as a PATH value for a script of the app's own.
QString fixedPath();
// The tool's absolute path; none when the system does not have it.
std::optional<QString> find(const QString &name);

}
