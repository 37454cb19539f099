/*
 * Stacks two wrapping labels, one for the rates and one for the archive, and reports the height
 * they need together. Each setter updates its label before it emits changed(), so a slot that then
 * calls text() or heightAt() reads the new state.
 */
#include "app/StatusLine.h"

#include "widgets/LiveLabel.h"

#include <QVBoxLayout>

StatusLine::StatusLine(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatusLine"));
    setAccessibleName(QStringLiteral("Состояние"));
    m_rates = new LiveLabel(this);
    m_rates->setObjectName(QStringLiteral("lbRatesStatus"));
    m_rates->setAccessibleName(QStringLiteral("Состояние курсов"));
    m_archive = new LiveLabel(this);
    m_archive->setObjectName(QStringLiteral("lbArchiveStatus"));
    m_archive->setAccessibleName(QStringLiteral("Состояние архива"));
    // Hidden until it has text, so the layout gives it neither a row nor spacing.
    m_archive->hide();
    for (LiveLabel* label : {m_rates, m_archive}) {
        // A long reason wraps onto as many lines as it needs at the window's width; the text can
        // be selected by the keyboard for copying; screen readers hear it as it changes.
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFocusPolicy(Qt::TabFocus);
        // An explicit minimum replaces the label's own minimum size hint, so a long word cannot
        // keep the window from being narrowed.
        label->setMinimumWidth(1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    layout->addWidget(m_rates);
    layout->addWidget(m_archive);
}

int StatusLine::heightAt(int width) const
{
    // A negative answer means the layout has no height that depends on width. The base class hint
    // is then named explicitly, since the override calls this method and would recurse.
    const int wrapped = heightForWidth(width);
    return wrapped >= 0 ? wrapped : QWidget::sizeHint().height();
}

QSize StatusLine::sizeHint() const
{
    return {QWidget::sizeHint().width(), heightAt(width())};
}

void StatusLine::setRatesText(const QString& text)
{
    m_rates->announce(text);
    emit changed();
}

void StatusLine::setArchiveText(const QString& text)
{
    m_archive->announce(text);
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
