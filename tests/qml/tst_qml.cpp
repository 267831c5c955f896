#include <QtQuickTest>

// Runs every tst_*.qml of this folder against the QML documents of the source tree.
QUICK_TEST_MAIN(ondrelle_qml)
