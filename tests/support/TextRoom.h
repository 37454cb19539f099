#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

// The room the style gives the text of a control, measured as the style lays the control out,
// so that tests can tell whether a shown text is cut.

// The rectangle a line edit gives its text.
inline QRect lineEditTextRect(const QLineEdit& edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.lineWidth =
        edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    // QLineEdit keeps a margin of its own: 2 pixels across, 1 up and down.
    return contents.marginsRemoved(edit.textMargins()).adjusted(2, 1, -2, -1);
}

// The width a line edit gives its text.
inline int lineEditRoom(const QLineEdit& edit)
{
    return lineEditTextRect(edit).width();
}

// The rectangle a combo box gives its current item.
inline QRect comboTextRect(const QComboBox& combo)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.rect = combo.rect();
    option.editable = combo.isEditable();
    return combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
}

// The width a combo box gives its current item.
inline int comboRoom(const QComboBox& combo)
{
    return comboTextRect(combo).width();
}
