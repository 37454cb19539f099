#include "widgets/DownloadProgress.h"

#include "system/net/DownloadWait.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

DownloadProgress::DownloadProgress(DownloadWait& wait, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paProgress"));
    setAccessibleName(QStringLiteral("Загрузка"));
    setAccessibleDescription(QStringLiteral("Идёт загрузка с сервера курсов; Esc или «Отмена» прерывает её"));

    laWhat = new QLabel(this);
    laWhat->setObjectName(QStringLiteral("laWhat"));
    pbBusy = new QProgressBar(this);
    pbBusy->setObjectName(QStringLiteral("pbBusy"));
    pbBusy->setAccessibleName(QStringLiteral("Ход загрузки"));
    pbBusy->setRange(0, 0); // the size of the answer is not known in advance
    pbBusy->setTextVisible(false);
    pbBusy->setMaximumWidth(80);
    laBytes = new QLabel(this);
    laBytes->setObjectName(QStringLiteral("laBytes"));
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancelDownload"));
    btCancel->setAccessibleName(QStringLiteral("Отмена"));
    btCancel->setAccessibleDescription(QStringLiteral("Прервать загрузку"));
    btCancel->setAutoDefault(false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(laWhat);
    layout->addWidget(pbBusy);
    layout->addWidget(laBytes, 1);
    layout->addWidget(btCancel);

    m_delay = new QTimer(this);
    m_delay->setObjectName(QStringLiteral("tmProgress"));
    m_delay->setSingleShot(true);
    m_delay->setInterval(ShowDelayMs);

    connect(&wait, &DownloadWait::started, this, &DownloadProgress::downloadStarted);
    connect(&wait, &DownloadWait::waiting, this, &DownloadProgress::waitStarted);
    connect(&wait, &DownloadWait::progress, this, &DownloadProgress::showBytes);
    connect(&wait, &DownloadWait::idle, this, &DownloadProgress::disappear);
    connect(m_delay, &QTimer::timeout, this, &DownloadProgress::appear);
    connect(btCancel, &QPushButton::clicked, &wait, &DownloadWait::cancel);
    hide();
}

void DownloadProgress::downloadStarted(const QString& what)
{
    waitStarted(what.isEmpty() ? QStringLiteral("Загрузка с сервера курсов") : what);
    showBytes(0);
}

void DownloadProgress::waitStarted(const QString& what)
{
    laWhat->setText(what);
    // Nothing is received while another service (the keyring) is waited for.
    laBytes->clear();
    if (!isHidden())
        showCancellable();
    else if (!m_delay->isActive())
        m_delay->start();
}

void DownloadProgress::showBytes(qint64 bytes)
{
    laBytes->setText(QStringLiteral("Получено байт: %1").arg(QLocale().toString(bytes)));
}

void DownloadProgress::appear()
{
    show();
    showCancellable();
}

void DownloadProgress::showCancellable()
{
    // The hourglass of a download would say that nothing can be clicked, not even "Отмена".
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(Qt::BusyCursor);
}

void DownloadProgress::disappear()
{
    m_delay->stop();
    hide();
}
