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

    // Opens the web link in the browser.
    void openWebPage();

    // The text handed to the mail program: address and subject.
    QString mailLink() const;

private:
    void openMail();

    LinkLabel* m_mailLink;
    LinkLabel* m_webLink;
    QString m_windowCaption;
};
