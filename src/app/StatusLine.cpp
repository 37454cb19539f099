#include "app/StatusLine.h"

#include <QHBoxLayout>
#include <QLabel>

StatusLine::StatusLine(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatusLine"));
    setAccessibleName(QStringLiteral("Состояние"));
    m_rates = new QLabel(this);
    m_rates->setObjectName(QStringLiteral("lbRatesStatus"));
    m_rates->setAccessibleName(QStringLiteral("Состояние курсов"));
    m_archive = new QLabel(this);
    m_archive->setObjectName(QStringLiteral("lbArchiveStatus"));
    m_archive->setAccessibleName(QStringLiteral("Состояние архива"));
    m_archive->hide();
    for (QLabel* label : {m_rates, m_archive}) {
        // Long reasons are cut at the window's edge; the whole text is the tooltip and can be
        // selected by the keyboard for screen readers and copying.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFocusPolicy(Qt::TabFocus);
        label->setMinimumWidth(1);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_rates, 1);
    layout->addWidget(m_archive);
}

void StatusLine::setRatesText(const QString& text)
{
    m_rates->setText(text);
    m_rates->setToolTip(text);
    emit changed();
}

void StatusLine::setArchiveText(const QString& text)
{
    m_archive->setText(text);
    m_archive->setToolTip(text);
    m_archive->setVisible(!text.isEmpty());
    emit changed();
}

QString StatusLine::text() const
{
    if (m_archive->text().isEmpty())
        return m_rates->text();
    if (m_rates->text().isEmpty())
        return m_archive->text();
    return m_rates->text() + QLatin1Char('\n') + m_archive->text();
}
