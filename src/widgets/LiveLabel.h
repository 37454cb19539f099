#pragma once

#include <QLabel>

// A label whose text is news: screen readers read it as the label's description and value (its
// name says what the text is about), and are told of each new text when it arrives.
class LiveLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LiveLabel(QWidget* parent = nullptr);

    // Shows the text and tells screen readers that it changed.
    void announce(const QString& text);
};
