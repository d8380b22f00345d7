// main() for the GUI tests: the offscreen platform unless the caller chose one.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QtTest>
#include <functional>

// Calls `act` with the modal dialog of type T as soon as one is open (checked every 20 ms).
template <typename T>
void when_modal(const std::function<void(T*)>& act, int tries = 250) {
  QTimer::singleShot(20, [act, tries] {
    if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
      act(d);
    } else if (tries > 0) {
      when_modal<T>(act, tries - 1);
    }
  });
}

#define LATIX_GUI_TEST_MAIN(TestClass)                                                           \
  int main(int argc, char** argv) {                                                              \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);                                     \
    QApplication app(argc, argv);                                                                \
    app.setQuitOnLastWindowClosed(false);                                                        \
    TestClass test;                                                                              \
    return QTest::qExec(&test, argc, argv);                                                      \
  }
