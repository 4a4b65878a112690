#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Pure reading of the update service's answer.
namespace UpdateReply {

struct Offer {
    QString version;
    QString url; // never empty
    QString notes;
    bool force = false;
};

// Usable only as {"ok": true, "data": {"version": text, "url": non-empty text, …}};
// a mistyped "notes" or "force" is read as absent.
std::optional<Offer> read(const QByteArray &body);

}
