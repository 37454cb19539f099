/*
 * Shows a small panel with a cancel button while a DownloadWait is busy, but not for waits that
 * end quickly. A start or wait signal sets the text and starts a one-shot timer; the panel appears
 * if the timer runs out before the idle signal arrives. Progress signals update the byte label
 * whether or not the panel is visible. The panel keeps no state of its own beyond the timer and
 * its hidden flag.
 */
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

    m_what = new QLabel(this);
    m_what->setObjectName(QStringLiteral("laWhat"));
    m_busyBar = new QProgressBar(this);
    m_busyBar->setObjectName(QStringLiteral("pbBusy"));
    m_busyBar->setAccessibleName(QStringLiteral("Ход загрузки"));
    m_busyBar->setRange(0, 0); // the size of the answer is not known in advance
    m_busyBar->setTextVisible(false);
    m_busyBar->setMaximumWidth(80);
    m_bytes = new QLabel(this);
    m_bytes->setObjectName(QStringLiteral("laBytes"));
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setObjectName(QStringLiteral("btCancelDownload"));
    m_cancelButton->setAccessibleName(QStringLiteral("Отмена"));
    m_cancelButton->setAccessibleDescription(QStringLiteral("Прервать загрузку"));
    // In a dialog an auto-default button can be pressed by Enter; cancelling has to be a
    // deliberate choice.
    m_cancelButton->setAutoDefault(false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_what);
    layout->addWidget(m_busyBar);
    // The byte label takes the spare width, which keeps the cancel button at the right edge.
    layout->addWidget(m_bytes, 1);
    layout->addWidget(m_cancelButton);

    m_delay = new QTimer(this);
    m_delay->setObjectName(QStringLiteral("tmProgress"));
    m_delay->setSingleShot(true);
    m_delay->setInterval(ShowDelayMs);

    connect(&wait, &DownloadWait::started, this, &DownloadProgress::downloadStarted);
    connect(&wait, &DownloadWait::waiting, this, &DownloadProgress::waitStarted);
    connect(&wait, &DownloadWait::progress, this, &DownloadProgress::showBytes);
    connect(&wait, &DownloadWait::idle, this, &DownloadProgress::disappear);
    connect(m_delay, &QTimer::timeout, this, &DownloadProgress::appear);
    // The click goes straight to the wait object. The panel does not hide itself here; it goes
    // away when idle is signalled.
    connect(m_cancelButton, &QPushButton::clicked, &wait, &DownloadWait::cancel);
    // An explicit hide keeps the panel out of sight when its parent is shown, and it makes
    // isHidden() true, which waitStarted() tests.
    hide();
}

void DownloadProgress::downloadStarted(const QString& what)
{
    // The order matters: waitStarted() clears the byte label, so the zero count has to be written
    // after it.
    waitStarted(what.isEmpty() ? QStringLiteral("Загрузка с сервера курсов") : what);
    showBytes(0);
}

void DownloadProgress::waitStarted(const QString& what)
{
    m_what->setText(what);
    // Nothing is received while another service (the keyring) is waited for.
    m_bytes->clear();
    // isHidden() tells whether the panel itself was hidden, whatever the state of its parents. A
    // running timer is not restarted, so several short waits in a row count from the first one and
    // cannot keep postponing the panel.
    if (!isHidden())
        showCancellable();
    else if (!m_delay->isActive())
        m_delay->start();
}

void DownloadProgress::showBytes(qint64 bytes)
{
    m_bytes->setText(QStringLiteral("Получено байт: %1").arg(QLocale().toString(bytes)));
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
    // A wait that ends within the delay must also stop the timer, or the panel would appear
    // afterwards with nothing going on.
    m_delay->stop();
    hide();
}
