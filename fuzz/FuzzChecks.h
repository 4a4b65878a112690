#pragma once
#include <QByteArray>
#include <QString>
#include <span>

// What each reader of outside input promises for any bytes at all. A check
// answers an empty text when the promise held, else what was broken. The
// fuzz targets abort on a broken promise; the test suite replays the kept
// inputs through the same checks.
namespace FuzzChecks {

using Check = QString (*)(const QByteArray &input);

struct Target {
    const char *name; // the fuzz target, and the folder of its kept inputs
    Check check;
};

QString configParser(const QByteArray &input);
QString deviceList(const QByteArray &input);
QString deepLink(const QByteArray &input);
QString tvReadings(const QByteArray &input);
QString agentReply(const QByteArray &input);
QString updateReply(const QByteArray &input);
QString tvOriginals(const QByteArray &input);

std::span<const Target> targets();

}
