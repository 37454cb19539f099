#pragma once

#include <QFrame>

class LinkLabel;

// The information page: the command-line help and the maker's contacts with two links.
class InfoPage : public QFrame
{
    Q_OBJECT

public:
    // `windowCaption` goes into the subject of the e-mail link.
    InfoPage(const QString& windowCaption, QWidget* parent);

    LinkLabel* Label5; // e-mail link
    LinkLabel* laURL;  // web link

    void Label5Click();
    void laURLClick();

    // The text handed to the mail program: address and subject.
    QString mailLink() const;

private:
    QString m_windowCaption;
};
