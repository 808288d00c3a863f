/*
 * Installs Qt's Chinese translation from Qt's translations folder into the running application; it
 * does nothing without an application.
 */
#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void LoadQtChineseTranslation() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    // Goes with the application it is installed in.
    auto* translation = new QTranslator(application);
    // A translator that failed to load is deleted rather than left as a child of the application.
    if (translation->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translation);
    else
        delete translation;
}
