#pragma once

#include <QWidget>

class QLabel;

// The line along the bottom of the main window: what the last refresh of the board found out,
// and the archive's state when it cannot keep the rates. Its text is also the tray icon's tooltip.
class StatusLine : public QWidget
{
    Q_OBJECT

public:
    explicit StatusLine(QWidget* parent = nullptr);

    void setRatesText(const QString& text);
    // Empty while the archive is usable.
    void setArchiveText(const QString& text);
    // Both parts, one per line, for the tray icon.
    QString text() const;

signals:
    void changed();

private:
    QLabel* m_rates;
    QLabel* m_archive;
};
