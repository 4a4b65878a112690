#pragma once
#include <QByteArray>
#include <QString>

// Traditional characters (as a Hong Kong or Taiwan parent types them) read
// as Simplified, through OpenCC's traditional-to-simplified configuration.
// The planner's words are Simplified; a sentence is converted before any of
// it is read. Where OpenCC's data cannot be loaded the text is left as it
// is, so Simplified sentences are still understood.
namespace SimplifiedText {

class Converter {
public:
    // `config`: an OpenCC configuration, by name in OpenCC's data folder or by path.
    explicit Converter(const QByteArray &config = QByteArrayLiteral("t2s.json"));
    ~Converter();
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool loaded() const;
    QString simplified(const QString &text) const;

private:
    void *handle_;
};

// The one converter of the process, loaded on first use.
const Converter &shared();

}
