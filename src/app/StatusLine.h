#pragma once

#include <QWidget>

class LiveLabel;

// The line along the bottom of the main window: what the last refresh of the board found out,
// and the archive's state when it cannot keep the rates, each wrapped onto as many lines as the
// width needs. Its text is also the tray icon's tooltip.
class StatusLine : public QWidget
{
    Q_OBJECT

public:
    explicit StatusLine(QWidget* parent = nullptr);

    // The height the text needs when wrapped at `width`.
    int heightAt(int width) const;
    // As tall as the text needs at the width the line has.
    QSize sizeHint() const override;

    void setRatesText(const QString& text);
    // Empty while the archive is usable.
    void setArchiveText(const QString& text);
    // Both parts, one per line, for the tray icon.
    QString text() const;

signals:
    void changed();

private:
    LiveLabel* m_rates;
    LiveLabel* m_archive;
};
