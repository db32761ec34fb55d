#pragma once
// What the document's tests share: the process's application object, made
// without widgets.

class QGuiApplication;
// The process's application, made as a QGuiApplication when there is none
// yet; null when a plain QCoreApplication runs already.
QGuiApplication* documentTestApplication();
