#pragma once

#include <QWidget>

class DownloadWait;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The small indicator of a download that has taken longer than half a second: what is fetched,
// the bytes received so far and "Отмена"; or of another wait of the download (the keyring's).
// It sits at the bottom of its window and hides again once nothing is being fetched.
class DownloadProgress : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ShowDelayMs = 500;

    DownloadProgress(DownloadWait& wait, QWidget* parent = nullptr);

private:
    void downloadStarted(const QString& what);
    void waitStarted(const QString& what);
    void showBytes(qint64 bytes);
    void appear();
    void showCancellable();
    void disappear();

    QLabel* m_what;
    QProgressBar* m_busyBar;
    QLabel* m_bytes;
    QPushButton* m_cancelButton;
    QTimer* m_delay;
};
