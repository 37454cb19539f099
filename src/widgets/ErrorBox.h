#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <utility>

// The standard error box for an error that ended an operation: a critical message box titled
// "Kovrida" over the active window.
//
// Qt is built without exception support, so no exception may travel through its code: where Qt
// enters ours (a slot, an event handler, a model or delegate override) an error meant for the
// user is caught and shown here, and the widget goes on working.
namespace ErrorBox {

void show(const QString& message);

// In the silent run nobody could close a box: the message goes to standard error instead.
void setSilent(bool silent);
bool isSilent();

// Runs `work`; the message of an exception that ends it, or nothing when it ran through. For
// callers that must put things right before the box opens its own event loop.
template <typename Work> std::optional<QString> failureOf(Work&& work)
{
    try {
        std::forward<Work>(work)();
        return std::nullopt;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка.");
    }
}

// Runs `work`; an exception that ends it is shown in the box. False when it failed.
template <typename Work> bool guard(Work&& work)
{
    const std::optional<QString> failure = failureOf(std::forward<Work>(work));
    if (failure)
        show(*failure);
    return !failure;
}

} // namespace ErrorBox
