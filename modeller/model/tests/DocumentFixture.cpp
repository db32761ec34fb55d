/*
 * Gives tests the running application or makes one, with static arguments because Qt keeps
 * referring to them.
 */
#include "DocumentFixture.h"

#include <QGuiApplication>

QGuiApplication* documentTestApplication()
{
    static int argc = 1;
    static char name[] = "model_document_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) return new QGuiApplication(argc, argv);
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}
