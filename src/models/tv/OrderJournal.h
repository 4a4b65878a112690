#pragma once
#include <QList>
#include <QString>
#include <optional>

#include "features/TvCatalog.h"

// The orders a quit, a crash or a power cut could leave half-done on a TV,
// kept in the state folder while they run (and while what they left is not
// finished), so that the next start judges them from a fresh read like a
// drop and offers 接着做完. Only orders that can be judged so are kept.
namespace OrderJournal {

struct Entry {
    QString serial;
    TvAction action;
    // What the TV had before the order, as far as judging it needs.
    std::optional<QString> dnsMode;
    QString dnsSpecifier;
    bool operator==(const Entry &) const = default;
};

// {"orders": [{"serial", "action", "dnsMode", "dnsSpecifier"}]}; an entry
// that cannot be read is dropped. Pure.
QList<Entry> parse(const QByteArray &document);
QByteArray serialize(const QList<Entry> &entries);

// The file in the state folder ($XDG_STATE_HOME/Quorrel).
QString path();
QList<Entry> load();
// Written whole and in place at once; no entries: no file.
void store(const QList<Entry> &entries);

}
