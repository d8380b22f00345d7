// main() for the GUI tests: the offscreen platform unless the caller chose one.
#pragma once

#include <QApplication>
#include <QtTest>

#define LATIX_GUI_TEST_MAIN(TestClass)                                                           \
  int main(int argc, char** argv) {                                                              \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);                                     \
    QApplication app(argc, argv);                                                                \
    app.setQuitOnLastWindowClosed(false);                                                        \
    TestClass test;                                                                              \
    return QTest::qExec(&test, argc, argv);                                                      \
  }
