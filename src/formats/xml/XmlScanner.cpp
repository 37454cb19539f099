#include "formats/xml/XmlScanner.h"

#include <QFile>
#include <algorithm>

void XmlScanner::loadFromFile(const QString& fileName)
{
    QFile file(fileName);
    loadFromBuffer(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

void XmlScanner::loadFromBuffer(const QByteArray& document)
{
    m_document = document;
    m_reader.clear();
    m_reader.addData(m_document);
    m_tokenPending = false;
    m_name.clear();
    m_content.clear();
    m_attributes.clear();
}

QString XmlScanner::attrValue(const QString& name) const
{
    for (const Attribute& attribute : m_attributes) {
        if (attribute.name == name)
            return attribute.value;
    }
    return {};
}

void XmlScanner::readToken()
{
    if (m_tokenPending)
        m_tokenPending = false;
    else
        m_reader.readNext();
}

void XmlScanner::takeAttributes()
{
    m_attributes.clear();
    for (const QXmlStreamAttribute& attribute : m_reader.attributes())
        m_attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
    std::stable_sort(m_attributes.begin(), m_attributes.end(), [](const Attribute& a, const Attribute& b) {
        return a.name.toUtf8() < b.name.toUtf8();
    });
}

bool XmlScanner::scan()
{
    QString text;
    for (;;) {
        readToken();
        const QXmlStreamReader::TokenType token = m_reader.tokenType();
        if (token == QXmlStreamReader::Characters || token == QXmlStreamReader::EntityReference) {
            text += m_reader.text();
            continue;
        }
        // A run of character data ends at the next tag or at the end of the document.
        const QString content = text.simplified();
        text.clear();
        if (!content.isEmpty()) {
            m_tokenPending = true;
            m_part = Part::Content;
            m_content = content;
            m_attributes.clear();
            return true;
        }
        switch (token) {
        case QXmlStreamReader::StartElement: {
            m_name = m_reader.qualifiedName().toString();
            takeAttributes();
            m_content.clear();
            // An empty-element tag comes from the reader as a start and an end at one offset.
            const qint64 offset = m_reader.characterOffset();
            m_reader.readNext();
            if (m_reader.tokenType() == QXmlStreamReader::EndElement &&
                m_reader.characterOffset() == offset) {
                m_part = Part::EmptyTag;
            } else {
                m_part = Part::StartTag;
                m_tokenPending = true;
            }
            return true;
        }
        case QXmlStreamReader::EndElement:
            m_name = m_reader.qualifiedName().toString();
            m_attributes.clear();
            m_content.clear();
            m_part = Part::EndTag;
            return true;
        case QXmlStreamReader::NoToken:
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::EndDocument:
            return false;
        default:
            break; // declarations, comments, processing instructions, document types
        }
    }
}
