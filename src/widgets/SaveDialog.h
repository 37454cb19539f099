#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// The program's dialog for saving a file, "Сохранить файл": it asks before replacing a file and
// can be resized. One object serves every save of a window, so the file name and the file type
// last chosen are proposed again next time, whichever save chose them.
class SaveDialog : public QObject
{
    Q_OBJECT

public:
    static const QString Title;

    explicit SaveDialog(QWidget* parent);

    // File types as pairs of a description and a mask: "Файлы TXT (*.txt)|*.TXT|...".
    void setFilter(const QString& filter);
    QStringList nameFilters() const { return m_nameFilters; }
    // The position of the chosen file type, from 1; 1 at first.
    int filterIndex() const { return m_filterIndex; }
    void setFilterIndex(int index) { m_filterIndex = index; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

    // Shows the dialog modally; false when the user cancelled it. On acceptance the file name and
    // the file type position are the user's.
    bool execute();

    // The rule of every save: the file name gains "." and `extension` unless its last characters
    // already are the extension, case aside. Only those are compared, not a dot before them, so
    // "ratestxt" stays as typed.
    static QString withExtension(const QString& fileName, const QString& extension);
    // The chosen file name completed by withExtension(). The dialog asked before replacing the
    // file named as typed; when the completion names another existing file, the user is asked
    // here in the same words, over `parent`. Empty when the user will not replace it.
    QString completedFileName(const QString& extension, QWidget* parent) const;
    // True when `file` does not exist or the user agrees to replace it.
    static bool mayReplace(const QString& file, QWidget* parent);

private:
    QWidget* m_parent;
    QStringList m_nameFilters;
    int m_filterIndex = 1;
    QString m_fileName;
};
