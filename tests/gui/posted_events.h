#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>
#include <memory>

// Waits until the events posted to this thread so far have run: a marker
// posted now runs after them. False after five seconds.
inline bool runPostedEvents() {
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return *ran; }, 5000);
}
