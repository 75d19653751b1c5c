/*
 * Polls every 10 ms for a visible modal dialog and hands it to the test's callback once, or gives
 * up at the deadline.
 */
#include "modal.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace modal {

QObject* when_shown(std::function<void(QWidget* dialog)> act, int timeout_ms)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    const auto deadline = std::make_shared<QDeadlineTimer>(timeout_ms);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act), deadline] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog && dialog->isVisible()) {
            poll->deleteLater();
            // The timer stops before the callback runs, so an event loop inside the callback
            // cannot trigger it again.
            poll->stop();
            act(dialog);
        } else if (deadline->hasExpired()) {
            poll->deleteLater();
            poll->stop();
        }
    });
    poll->start();
    return poll;
}

}  // namespace modal
