#pragma once
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>

#include "core/Outcome.h"

class StateBoard;

// The AI key and model, the key's balance and the questions the AI writes.
// The key lives in the platform's secure store, never in the clear.
class AiModel : public QObject {
    Q_OBJECT
public:
    explicit AiModel(StateBoard &board, QObject *parent = nullptr);

    // How long start-up waits for the secure store before going on without
    // the stored key (3 s unless changed; its answer still counts later).
    static int &storedKeyWaitMs();

    // The trial key shipped in the resources' info.json, as it reads now.
    static QString trialKey();
    QString effectiveKey() const;
    bool usingTrialKey() const;

    // Reads the stored key; resolves once it is read or after the wait.
    QCoro::Task<> loadStoredKey();
    void saveCredentials();
    QCoro::Task<> refreshBalance();
    QCoro::Task<Outcome> generate();
    // Stops the question writing while it waits for the AI; nothing changes.
    void cancelGeneration();

signals:
    void storedKeyAnswered();

private:
    QCoro::Task<> readStoredKey();
    QCoro::Task<> storeKey(QString key);
    void warnSecretStoreUnavailable();

    StateBoard &board_;
    QNetworkAccessManager network_;
    // Question writing has its own manager, so cancelling aborts it and nothing else.
    QNetworkAccessManager generationNetwork_;
    bool generationCancelled_ = false;
    bool secretStoreWarned_ = false;
    bool storedKeyPending_ = false;
    quint64 keySaves_ = 0; // saveCredentials() calls so far
};
