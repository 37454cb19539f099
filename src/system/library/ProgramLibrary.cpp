/*
 * Looks for the library in two folders at the first resolve() and tries to load it once. Later
 * calls reuse the loaded library, or fail again with the error text kept from that attempt.
 */
#include "system/library/ProgramLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

ProgramLibrary::ProgramLibrary(const QString& fileName) : m_fileName(fileName)
{
}

QFunctionPointer ProgramLibrary::resolve(const char* name)
{
    if (!load())
        return nullptr;
    const QFunctionPointer function = m_library.resolve(name);
    if (!function)
        m_error = QStringLiteral("библиотека %1 не от этой программы").arg(m_library.fileName());
    return function;
}

bool ProgramLibrary::load()
{
    if (m_tried)
        return m_library.isLoaded();
    m_tried = true;
    const QDir programFolder(QCoreApplication::applicationDirPath());
    // A relative module folder is taken from the program's folder, an absolute one is used as it
    // is: "../lib/x" under "/usr/bin" gives "/usr/lib/x".
    const QString installed = QDir::cleanPath(programFolder.filePath(QStringLiteral(KOVRIDA_MODULE_DIR)));
    for (const QString& folder : {programFolder.path(), installed}) {
        const QString candidate = QDir(folder).filePath(m_fileName);
        if (!QFileInfo(candidate).isFile())
            continue;
        m_library.setFileName(candidate);
        m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (m_library.load())
            return true;
        m_error = QStringLiteral("библиотека %1 не загрузилась (%2)").arg(candidate, m_library.errorString());
        // The first folder that has the file decides; a copy there that fails to load is not
        // passed over for the other one.
        return false;
    }
    m_error =
        QStringLiteral("библиотека %1 не найдена ни рядом с программой, ни в %2").arg(m_fileName, installed);
    return false;
}
