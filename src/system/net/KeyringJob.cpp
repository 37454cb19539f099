#include "system/net/KeyringJob.h"

#include <qt6keychain/keychain.h>

void kovridaKeyringJob(KeyringOperation operation, const QString& service, const QString& key,
                       const QString& data, KeyringJobFinished finished)
{
    QKeychain::Job* job = nullptr;
    switch (operation) {
    case KeyringOperation::Read:
        job = new QKeychain::ReadPasswordJob(service);
        break;
    case KeyringOperation::Write: {
        auto* writing = new QKeychain::WritePasswordJob(service);
        writing->setTextData(data);
        job = writing;
        break;
    }
    case KeyringOperation::Remove:
        job = new QKeychain::DeletePasswordJob(service);
        break;
    }
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, [finished = std::move(finished)](QKeychain::Job* ended) {
        const auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(ended);
        finished(ended->error(), reading ? reading->textData() : QString());
    });
    // The job deletes itself once it ends, also after a wait given up.
    job->setAutoDelete(true);
    // Without a keyring the job fails; it never falls back to a settings file in the clear.
    job->setInsecureFallback(false);
    job->start();
}
