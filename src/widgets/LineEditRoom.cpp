/*
 * Works out a line edit's width from the inside out: the widest text, then the margins, then
 * whatever the widget's style adds around the contents.
 */
#include "widgets/LineEditRoom.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// QLineEdit's own margin around its text, on each side.
constexpr int InnerMargin = 2;

} // namespace

int lineEditWidthFor(const QLineEdit& edit, const QStringList& texts)
{
    const QFontMetrics metrics = edit.fontMetrics();
    int textWidth = 0;
    for (const QString& text : texts)
        textWidth = qMax(textWidth, metrics.horizontalAdvance(text));
    const QMargins textMargins = edit.textMargins();
    const QMargins contentMargins = edit.contentsMargins();
    // A widest text of 100 pixels with no other margins gives 100 + 2 · 2 + 1 = 105. An empty list
    // counts as a text of width 0.
    const int width = textWidth + 2 * InnerMargin + textMargins.left() + textMargins.right() +
                      contentMargins.left() + contentMargins.right() + 1;
    // The option is filled in by hand because QLineEdit keeps its own initStyleOption() protected.
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth =
        edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    return edit.style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, metrics.height()), &edit)
        .width();
}
