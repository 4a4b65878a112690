#pragma once
#include <QCoroTask>
#include <QObject>

#include "core/SecretStore.h"

class StateBoard;

// Where the AI key comes from and where it is kept: the key typed on the board
// (or, once read, the stored one), else the trial key. The key lives in the
// platform's secure store. When that store does not take it, the parent is
// asked once whether to keep it in a file only this user can read instead
// (SecretStore's secret file); the answer is remembered. A kept file moves
// into the store as soon as the store takes the key again. A key that cannot
// go into a request is neither stored nor taken from where it is stored.
class KeyCustody : public QObject {
    Q_OBJECT
public:
    explicit KeyCustody(StateBoard &board, QObject *parent = nullptr);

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
    // Stores the key on the board, once it is one a request can carry (else
    // the parent is told why it was not saved); the log says when it is kept.
    void saveKey();

signals:
    void storedKeyAnswered();

private:
    QCoro::Task<> readStoredKey();
    QCoro::Task<> storeKey(QString key, quint64 save);
    QCoro::Task<> keepOutsideTheStore(QString key, quint64 save, SecretStore::WriteResult refused);
    QCoro::Task<> moveFileKeyIntoStore(QString key);
    void warnSecretStoreUnavailable();

    StateBoard &board_;
    bool secretStoreWarned_ = false;
    bool storedKeyPending_ = false;
    quint64 keySaves_ = 0; // saveKey() calls so far
    quint64 storeTookSave_ = 0; // the latest of them the secure store took
    // The question about the file is on screen; a save meanwhile hands its key to it.
    bool offering_ = false;
    QString offeredKey_;
    quint64 offeredSave_ = 0;
};
