#pragma once
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>

#include "KeyCustody.h"
#include "core/Outcome.h"

class StateBoard;

// The AI model, the key's balance and the questions the AI writes; the key
// itself is in the keeping of KeyCustody.
class AiModel : public QObject {
    Q_OBJECT
public:
    explicit AiModel(StateBoard &board, QObject *parent = nullptr);

    KeyCustody &keys() { return keys_; }
    static QString trialKey() { return KeyCustody::trialKey(); }
    QString effectiveKey() const { return keys_.effectiveKey(); }
    bool usingTrialKey() const { return keys_.usingTrialKey(); }
    QCoro::Task<> loadStoredKey() { return keys_.loadStoredKey(); }

    // Keeps the key (see KeyCustody::saveKey) and the model, then reads the balance.
    void saveCredentials();
    QCoro::Task<> refreshBalance();
    QCoro::Task<Outcome> generate();
    // Stops the question writing while it waits for the AI; nothing changes.
    void cancelGeneration();

private:
    StateBoard &board_;
    KeyCustody keys_;
    QNetworkAccessManager network_;
    // Question writing has its own manager, so cancelling aborts it and nothing else.
    QNetworkAccessManager generationNetwork_;
    bool generationCancelled_ = false;
};
