#pragma once
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>

#include "core/Outcome.h"
#include "core/SecretStore.h"

class StateBoard;

// The AI key and model, the key's balance and the questions the AI writes.
// The key lives in the platform's secure store. When that store does not take
// it, the parent is asked once whether to keep it in a file only this user can
// read instead (SecretStore's secret file); the answer is remembered. A kept
// file moves into the store as soon as the store takes the key again.
class AiModel : public QObject {
    Q_OBJECT
public:
    explicit AiModel(StateBoard &board, QObject *parent = nullptr);

    // The preference that remembers the parent's answer: "file" (keep the key
    // in the file while the store does not take it) or "none".
    static constexpr const char *keyFileChoiceKey = "qrl.aiKeyFile";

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
    QCoro::Task<> storeKey(QString key, quint64 save);
    QCoro::Task<> keepOutsideTheStore(QString key, quint64 save, SecretStore::WriteResult refused);
    QCoro::Task<> moveFileKeyIntoStore(QString key);
    void warnSecretStoreUnavailable();

    StateBoard &board_;
    QNetworkAccessManager network_;
    // Question writing has its own manager, so cancelling aborts it and nothing else.
    QNetworkAccessManager generationNetwork_;
    bool generationCancelled_ = false;
    bool secretStoreWarned_ = false;
    bool storedKeyPending_ = false;
    quint64 keySaves_ = 0; // saveCredentials() calls so far
    quint64 storeTookSave_ = 0; // the latest of them the secure store took
    // The question about the file is on screen; a save meanwhile hands its key to it.
    bool offering_ = false;
    QString offeredKey_;
    quint64 offeredSave_ = 0;
};
