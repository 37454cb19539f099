#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QXmlStreamReader>

// A pull scanner that hands out a document part by part: start tags, empty-element tags, end
// tags and content. Content comes trimmed with inner white space packed to one space, and is
// not reported when nothing is left. Attributes of a tag are sorted by name. The document is
// decoded by the encoding its declaration names (windows-1251 for the rates service). A
// document that is not well formed simply ends where the fault is.
class XmlScanner
{
public:
    enum class Part
    {
        StartTag,
        EmptyTag,
        EndTag,
        Content
    };

    struct Attribute
    {
        QString name;
        QString value;
    };

    // Loads a whole file; a missing or unreadable file gives an empty document.
    void loadFromFile(const QString& fileName);
    void loadFromBuffer(const QByteArray& document);

    // Moves to the next part; false at the end of the document.
    bool scan();

    Part curPartType() const { return m_part; }
    // The element name of a tag; for content, the name of the last tag before it.
    const QString& curName() const { return m_name; }
    const QString& curContent() const { return m_content; }
    // Attributes of the current tag in ascending order of name (byte-wise, case-sensitive).
    const QList<Attribute>& curAttr() const { return m_attributes; }
    // The value of the attribute with exactly this name, or a null string.
    QString attrValue(const QString& name) const;

private:
    void readToken();
    void takeAttributes();

    QByteArray m_document;
    QXmlStreamReader m_reader;
    bool m_tokenPending = false;
    Part m_part = Part::Content;
    QString m_name;
    QString m_content;
    QList<Attribute> m_attributes;
};
